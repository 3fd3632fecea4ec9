#include "start_effect.h"

#include "browser_facts.h"
#include "platform/ascii.h"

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
  // Each browser takes the topic for an address to open, in a new tab of
  // its running window, or in a new window when it was not running.
  for (const browsers::Browser& browser : browsers::kBrowsers)
    for (const char* name : browsers::Present(browser.commands))
      if (program == name)
        return std::string("opens \"") + topic + "\" as the page http://" + ascii::Lower(topic) +
               "/ in " + browser.name + " (a new tab of a running " + browser.name + ", else " +
               browser.name + " starts with it), once a second";
  return "runs the program " + first + ", once a second";
}
