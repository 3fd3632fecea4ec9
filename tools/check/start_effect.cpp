#include "start_effect.h"

#include "platform/ascii.h"

namespace {

struct KnownProgram {
  const char* name;
  const char* browser;
};

// Each takes the topic for an address to open, in a new tab of its running
// window, or in a new window when it was not running.
constexpr KnownProgram kBrowsers[] = {
    {"firefox", "Firefox"},
    {"firefox-esr", "Firefox"},
    {"chromium", "Chromium"},
    {"chromium-browser", "Chromium"},
    {"google-chrome", "Google Chrome"},
    {"google-chrome-stable", "Google Chrome"},
    {"microsoft-edge", "Microsoft Edge"},
    {"microsoft-edge-stable", "Microsoft Edge"},
    {"brave-browser", "Brave"},
};

using ascii::Lower;

}  // namespace

std::string StartEffect(const AnsiString& command) {
  // The command is the listed name and the topic: the program is the
  // name's first word, without its folder and, on Windows, its ".exe".
  const std::string first = command.substr(0, command.find_first_of(" \t"));
  std::string program = first.substr(first.find_last_of("/\\") + 1);
  const std::string exe = ".exe";
  if (program.size() > exe.size() &&
      program.compare(program.size() - exe.size(), exe.size(), exe) == 0)
    program.resize(program.size() - exe.size());
  const std::string topic = command.substr(command.find_last_of(" \t") + 1);
  for (const KnownProgram& known : kBrowsers)
    if (program == known.name)
      return std::string("opens \"") + topic + "\" as the page http://" + Lower(topic) + "/ in " +
             known.browser + " (a new tab of a running " + known.browser + ", else " +
             known.browser + " starts with it), once a second";
  return "runs the program " + first + ", once a second";
}
