// Puts Korvalin's browser policy in force for a browser, or takes it away,
// and says what it did in one line: for the Chromium family a file of
// Korvalin's own in the managed folder, for Firefox Korvalin's entries in
// the machine's one policies.json, merged so that every other entry stays.
// Nothing is written when the step is refused: a file that cannot be
// parsed, an entry of the administrator's that says otherwise, another
// file of the folder that sets the same policy (the browser would take one
// of the two and drop the other's entries).
#pragma once

#include <string>

#include "policy_places.h"

struct PolicyStep {
  bool done;            // false: refused or failed, nothing changed
  std::string message;  // one line, without the browser's name
};

// `root` is put before every system path ("" for the machine itself);
// `templates` is the installed policies folder.
PolicyStep PutInForce(const PolicyPlace& place, const std::string& root,
                      const std::string& templates);
PolicyStep TakeAway(const PolicyPlace& place, const std::string& root,
                    const std::string& templates);
