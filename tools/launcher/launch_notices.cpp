/*
 * Builds the words of the three notices the launchers show: after a first start that made files,
 * on a second start, and when a start stops.
 */
#include "launch_notices.h"

Notice FirstStartNotice(const std::string& folder, bool made_range, bool made_list,
                        const ToolNames& tools) {
  std::string body;
  // Names both files, only the sample region, or otherwise browsers.txt.
  if (made_range && made_list)
    body = "Korvalin made its two files in " + folder +
           ": browsers.txt, the browsers to ask, and Korvalin.txt, a sample region.";
  else if (made_range)
    body = "Korvalin made Korvalin.txt, a sample region, in " + folder + ".";
  else
    body = "Korvalin made browsers.txt, the browsers to ask, in " + folder + ".";
  // Only the sample region needs the person's own blocks before Korvalin is of use.
  if (made_range)
    body += " Replace the sample's blocks with those of your region (" + tools.region +
            " writes them from a list of networks), then start Korvalin again.";
  body += " When the window stays empty, " + tools.check + " tells why.";
  return {"Korvalin made its files", body};
}

Notice SecondStartNotice(bool brought_to_front) {
  return {"Korvalin is already running",
          std::string("Korvalin already runs on this desktop: its small window \"v 2.1\" is at the "
                      "top left of the screen") +
              (brought_to_front ? ", brought to the front now." : ".")};
}

Notice StopNotice(const std::string& why) { return {"Korvalin did not start", why}; }
