// The host's command line: the help, a service, or the error its main prints.
#include "host_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const char* what;
  std::vector<std::string> args;  // after the program's name
  // "help", "service:NAME" or "error:MESSAGE".
  std::string read;
};

const Case kCases[] = {
    {"a person asking for help", {"--help"}, "help"},
    {"Firefox",
     {"/x/korvalin.browser_host.json", "page-watch@korvalin.invalid"},
     "service:Korvalin.Firefox"},
    {"the Chromium family", {"chrome-extension://abc/"}, "service:Korvalin.Chromium"},
    // --help asks for the help only alone: beside a browser's origin it is
    // the browser that started the host.
    {"help beside an origin", {"--help", "chrome-extension://abc/"}, "service:Korvalin.Chromium"},
    {"no arguments", {}, "error:started by no browser it knows"},
    {"an unknown option", {"--verbose"}, "error:started by no browser it knows"},
};

std::string Read(const std::variant<HostCommandLine, flags::FlagError>& parsed) {
  if (const flags::FlagError* error = std::get_if<flags::FlagError>(&parsed))
    return "error:" + error->message;
  const HostCommandLine& command_line = std::get<HostCommandLine>(parsed);
  return command_line.help ? "help" : "service:" + command_line.service;
}

TEST(HostCommandLine, HelpAServiceOrTheError) {
  for (const Case& line : kCases) {
    SCOPED_TRACE(line.what);
    std::vector<std::string> words = line.args;
    words.insert(words.begin(), "korvalin-browser-host");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    EXPECT_EQ(Read(ReadHostCommandLine(static_cast<int>(words.size()), argv.data())), line.read);
  }
}

}  // namespace
