// korvalin-browser-policy's command line: what each line asks for, or the
// error main prints for it.
#include "policy_options.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  std::vector<std::string> args;
  flags::Request request;
  PolicyOptions::Action action;
  std::string root;
  std::vector<std::string> browsers;
};

std::vector<std::string> Browsers(const PolicyOptions& options) {
  std::vector<std::string> names;
  for (const PolicyPlace* place : options.places) names.push_back(place->browser);
  return names;
}

TEST(PolicyOptions, ReadsTheActionTheRootAndEachBrowserOnce) {
  const Case cases[] = {
      {{"on", "chromium"}, flags::Request::kRun, PolicyOptions::Action::kOn, "", {"chromium"}},
      {{"off", "firefox", "edge", "firefox"},
       flags::Request::kRun,
       PolicyOptions::Action::kOff,
       "",
       {"firefox", "edge"}},
      {{"--root", "/srv/image/", "on", "chrome"},
       flags::Request::kRun,
       PolicyOptions::Action::kOn,
       "/srv/image",
       {"chrome"}},
      {{"on", "--root=/", "chrome"},
       flags::Request::kRun,
       PolicyOptions::Action::kOn,
       "",
       {"chrome"}},
      {{"--help"}, flags::Request::kHelp, PolicyOptions::Action::kNone, "", {}},
      {{"on", "--version"}, flags::Request::kVersion, PolicyOptions::Action::kOn, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const flags::CommandLine<PolicyOptions> parsed = ParsePolicyOptions(c.args);
    ASSERT_FALSE(parsed.Refused()) << parsed.refusal;
    const PolicyOptions& options = parsed.options;
    EXPECT_EQ(parsed.request, c.request);
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.root, c.root);
    EXPECT_EQ(Browsers(options), c.browsers);
  }
}

TEST(PolicyOptions, SaysWhatIsWrong) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "on or off, and the browsers, are needed"},
      {{"on"}, "name the browsers (chromium, chrome, edge, firefox)"},
      {{"enable", "chromium"}, "the first word is on or off, not \"enable\""},
      {{"on", "opera"}, "no browser \"opera\": one of chromium, chrome, edge, firefox"},
      {{"on", "chromium", "--force"}, "unknown option --force"},
      {{"--root"}, "--root needs a value"},
      {{"--root", "image", "on", "chromium"}, "--root takes an absolute folder, not \"image\""},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const flags::CommandLine<PolicyOptions> parsed = ParsePolicyOptions(args);
    EXPECT_EQ(parsed.refusal, message);
  }
}

}  // namespace
