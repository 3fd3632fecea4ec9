// What the launchers tell a person who started Korvalin from the menu and
// has no terminal: the desktop's notification on Linux, a message box on
// Windows, and the same words on the terminal where there is one.
#pragma once

#include <string>

struct Notice {
  std::string summary;  // a few words, the notification's title
  std::string body;     // what happened and what to do, in UTF-8
};

// How a person reaches the two tools on this system.
struct ToolNames {
  std::string check;   // "korvalin-check"
  std::string region;  // "korvalin-region"
};

// The launcher made the sample Korvalin.txt (`made_range`) and/or
// browsers.txt (`made_list`) in `folder`.
Notice FirstStartNotice(const std::string& folder, bool made_range, bool made_list,
                        const ToolNames& tools);

// Korvalin already runs on this desktop; `brought_to_front` when its
// window was asked to come to the front.
Notice SecondStartNotice(bool brought_to_front);

// A start that stops, and `why`.
Notice StopNotice(const std::string& why);
