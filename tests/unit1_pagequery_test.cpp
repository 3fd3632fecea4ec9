#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Unit1_core.h"
#include "fake_browser_process.h"
#include "runtime_dir.h"

namespace {

struct QueryCase {
  const char* name;
  std::vector<std::string> browser_args;  // after --service Browser
  std::string text;
};

class QueryBrowserPageOf : public ::testing::TestWithParam<QueryCase> {};

TEST_P(QueryBrowserPageOf, GivesTheReplyUpToItsFirstNul) {
  PrivateRuntimeDir runtime;
  std::vector<std::string> args = {"--service", "Browser"};
  args.insert(args.end(), GetParam().browser_args.begin(), GetParam().browser_args.end());
  FakeBrowserProcess browser(args);
  ASSERT_TRUE(browser.WaitReady());
  EXPECT_EQ(QueryBrowserPage("Browser"), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Browsers, QueryBrowserPageOf,
    ::testing::Values(QueryCase{"Page",
                                {"--reply", "\"http://example.ru/\",\"Example\""},
                                "\"http://example.ru/\",\"Example\""},
                      QueryCase{"BytesAfterANul",
                                {"--reply", "\"http://a.ru/\"", "--after-nul", "hidden"},
                                "\"http://a.ru/\""},
                      QueryCase{"ZeroBytes", {"--reply", ""}, ""},
                      QueryCase{"Refusal", {"--reply", "x", "--refuse"}, ""}),
    [](const auto& info) { return info.param.name; });

TEST(QueryBrowserPage, ServiceNamesAreMatchedWithoutCase) {
  PrivateRuntimeDir runtime;
  FakeBrowserProcess browser({"--service", "Browser", "--reply", "page"});
  ASSERT_TRUE(browser.WaitReady());
  EXPECT_EQ(QueryBrowserPage("bROWSER"), "page");
}

TEST(QueryBrowserPage, NobodyToAskGivesTheEmptyText) {
  PrivateRuntimeDir runtime;
  FakeBrowserProcess browser({"--service", "Browser", "--reply", "page"});
  ASSERT_TRUE(browser.WaitReady());
  EXPECT_EQ(QueryBrowserPage("korvalin-test-no-such-browser"), "");
  EXPECT_EQ(QueryBrowserPage(""), "");
  EXPECT_EQ(QueryBrowserPage(std::string(238, 'B')), "");
}

TEST(QueryBrowserPage, EachCallHoldsItsOwnConversation) {
  PrivateRuntimeDir runtime;
  TempDir pages;
  std::string page = pages.Write("page", "first");
  FakeBrowserProcess browser({"--service", "Browser", "--reply-file", page});
  ASSERT_TRUE(browser.WaitReady());
  EXPECT_EQ(QueryBrowserPage("Browser"), "first");
  pages.Write("page", "second");
  EXPECT_EQ(QueryBrowserPage("Browser"), "second");
}

}  // namespace
