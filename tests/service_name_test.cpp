// The DDE service name from how the browser started the host.
#include "service_name.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One command line: a description for the failure message, the arguments, and the expected service
// name, or nullopt where the host must get none.
struct Case {
  const char* what;
  std::vector<std::string> args;
  std::optional<std::string> service;
};

const Case kCases[] = {
    {"Firefox on Linux: the manifest's path and the extension id",
     {"/home/a/.mozilla/native-messaging-hosts/korvalin.browser_host.json",
      "page-watch@korvalin.invalid"},
     "Korvalin.Firefox"},
    {"Firefox on Windows",
     {"C:\\Program Files\\Korvalin\\korvalin.browser_host.JSON", "page-watch@korvalin.invalid"},
     "Korvalin.Firefox"},
    {"Chromium on Linux: the origin",
     {"chrome-extension://mjnnghkcflnidaciebebciknmdcjcjbl/"},
     "Korvalin.Chromium"},
    {"Chrome or Edge on Windows: the origin and the parent window",
     {"chrome-extension://mjnnghkcflnidaciebebciknmdcjcjbl/", "--parent-window=3344"},
     "Korvalin.Chromium"},
    {"the parent window first",
     {"--parent-window=0", "chrome-extension://abc/"},
     "Korvalin.Chromium"},
    {"no arguments", {}, std::nullopt},
    {"a person asking for help", {"--help"}, std::nullopt},
    {"a manifest path alone", {"/x/korvalin.browser_host.json"}, std::nullopt},
    {"a manifest path and an option", {"/x/korvalin.browser_host.json", "--verbose"}, std::nullopt},
    {"a manifest path and an empty id", {"/x/korvalin.browser_host.json", ""}, std::nullopt},
    {"not a manifest", {"/x/notes.txt", "page-watch@korvalin.invalid"}, std::nullopt},
    {"another scheme's origin", {"moz-extension://abc/"}, std::nullopt},
    {"the origin's scheme only inside an argument", {"x-chrome-extension://abc/"}, std::nullopt},
};

// The description is streamed after each comparison, so a failing row says which command line it
// was.
TEST(ServiceNameTest, OneNamePerBrowserFamilyNoneForOtherCommandLines) {
  for (const Case& c : kCases) EXPECT_EQ(ServiceNameFor(c.args), c.service) << c.what;
}

#ifndef _WIN32
// Korvalin tries to start a browser that does not answer by its service
// name: that must start nothing, not the browser itself every second.
TEST(ServiceNameTest, NoProgramOnThePathBearsEitherName) {
  // The test needs PATH to be set, and ASSERT stops it when PATH is missing.
  const char* path = std::getenv("PATH");
  ASSERT_NE(path, nullptr);
  std::stringstream dirs(path);
  for (std::string dir; std::getline(dirs, dir, ':');)
    for (const char* name : {kFirefoxService, kChromiumService}) {
      // An empty PATH entry means the current directory, so it is checked as ".".
      const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
      // access with X_OK returns 0 only for a file that may be executed, so any non-zero result
      // means no runnable program by that name is there.
      EXPECT_NE(access(candidate.c_str(), X_OK), 0) << candidate;
    }
}
#endif

}  // namespace
