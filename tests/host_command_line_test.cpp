// The host's command line: the help, a service, or the error its main prints.
#include "host_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const char* what;
  std::vector<std::string> args;  // after the program's name
  // "help", "version", "service:NAME" or "error:MESSAGE".
  std::string read;
};

const Case kCases[] = {
    {"a person asking for help", {"--help"}, "help"},
    {"a person asking for the version", {"--version"}, "version"},
    {"Firefox",
     {"/x/korvalin.browser_host.json", "page-watch@korvalin.invalid"},
     "service:Korvalin.Firefox"},
    {"the Chromium family", {"chrome-extension://abc/"}, "service:Korvalin.Chromium"},
    // --help asks for the help only alone: beside a browser's origin it is
    // the browser that started the host.
    {"help beside an origin", {"--help", "chrome-extension://abc/"}, "service:Korvalin.Chromium"},
    {"no arguments", {}, "error:started by no browser it knows"},
    {"an unknown option", {"--verbose"}, "error:started by no browser it knows"},
    // The host's rules are the browser's, not an option table's.
    {"help with a value", {"--help=1"}, "error:started by no browser it knows"},
    {"help and the version", {"--help", "--version"}, "error:started by no browser it knows"},
    {"the version beside an origin",
     {"chrome-extension://abc/", "--version"},
     "service:Korvalin.Chromium"},
};

std::string Read(const flags::CommandLine<HostCommandLine>& line) {
  if (line.Refused()) return "error:" + line.refusal;
  if (line.request == flags::Request::kHelp) return "help";
  if (line.request == flags::Request::kVersion) return "version";
  return "service:" + line.options.service;
}

TEST(HostCommandLine, HelpAServiceOrTheError) {
  for (const Case& line : kCases) {
    SCOPED_TRACE(line.what);
    EXPECT_EQ(Read(ReadHostCommandLine(line.args)), line.read);
  }
}

}  // namespace
