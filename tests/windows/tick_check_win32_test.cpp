// One tick as korvalin-check tells it on the system's DDEML, with
// fake-browser.exe as the browsers.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_browser_process.h"
#include "tick_check.h"
#include "work_dir.h"

namespace {

using B = BrowserOutcome;

// Each case offers names of its own, so that a browser left over from
// another case can never answer.
std::string Name(const char* suffix) {
  return std::string("KorvalinCheck.") +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "." + suffix;
}

struct BrowserSetup {
  const char* suffix;
  std::vector<std::string> args;  // none: absent
};

struct WinTickCase {
  const char* name;
  std::vector<BrowserSetup> browsers;  // listed in this order
  std::vector<BrowserOutcome> outcomes;
  std::string label1;
};

const WinTickCase kCases[] = {
    {"Answering",
     {{"a", {"--reply", "\"http://localhost/\",\"Local\""}}},
     {B::kAnswered},
     "127.0.0.1"},
    {"Refusing", {{"a", {"--refuse"}}}, {B::kRefused}, ""},
    // Data whose first byte is a NUL: an empty text. (Zero bytes of data
    // do not get through the system's DDEML at all: that reads as refused.)
    {"ReplyStartsWithNul", {{"a", {"--reply", "", "--after-nul", "x"}}}, {B::kNothing}, ""},
    {"Absent", {{"a", {}}}, {B::kNoServer}, ""},
    {"ThreeStates",
     {{"a", {"--reply", "\"http://localhost/\",\"Local\""}}, {"b", {"--refuse"}}, {"c", {}}},
     {B::kAnswered, B::kRefused, B::kNoServer},
     "127.0.0.1"},
};

class WinTickCheck : public ::testing::TestWithParam<WinTickCase> {};

TEST_P(WinTickCheck, TellsEachBrowserAndWhatTheWindowShows) {
  const WinTickCase& c = GetParam();
  WorkDir dir;
  std::vector<std::unique_ptr<FakeBrowserProcess>> running;
  std::string list;
  for (const BrowserSetup& browser : c.browsers) {
    const std::string service = Name(browser.suffix);
    list += service + "\n";
    if (browser.args.empty()) continue;
    std::vector<std::string> args = browser.args;
    args.insert(args.begin(), {"--service", service});
    running.push_back(std::make_unique<FakeBrowserProcess>(args));
    ASSERT_TRUE(running.back()->WaitReady());
  }
  dir.Write("Korvalin.txt", "127.0.0.0/8\n");
  dir.Write("browsers.txt", list);
  TForm1Core window;
  window.LoadRegionTable();
  window.LoadBrowserList();
  const TickReport report = RunTick(window);
  std::vector<BrowserOutcome> outcomes;
  for (const AskedBrowser& asked : report.browsers) outcomes.push_back(asked.outcome);
  EXPECT_EQ(outcomes, c.outcomes);
  EXPECT_EQ(report.label1, c.label1);
  EXPECT_EQ(report.ShowsVerdict(), !c.label1.empty());
  for (const AskedBrowser& asked : report.browsers)
    if (asked.outcome == B::kNoServer) {
      ASSERT_TRUE(asked.start);
      EXPECT_LT(asked.start->result, 32u);
    }
}

INSTANTIATE_TEST_SUITE_P(Browsers, WinTickCheck, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The window waits 10 s for a browser that never answers; so does the check.
TEST(WinTickCheckHung, ABrowserThatNeverAnswersTimesOut) {
  WorkDir dir;
  const std::string service = Name("hung");
  FakeBrowserProcess hung({"--service", service, "--hang"});
  ASSERT_TRUE(hung.WaitReady());
  dir.Write("browsers.txt", service + "\n");
  TForm1Core window;
  window.LoadBrowserList();
  const TickReport report = RunTick(window);
  ASSERT_EQ(report.browsers.size(), 1u);
  EXPECT_EQ(report.browsers[0].outcome, B::kTimedOut);
}

}  // namespace
