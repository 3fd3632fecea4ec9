// Runs in a private network namespace whose names come from
// tests/private_net/hosts alone, with real stand-in browsers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Unit1.h"
#include "fake_browser_process.h"
#include "runtime_dir.h"
#include "work_dir.h"

namespace {

constexpr char kInternal[] = "\xC2\xCD\xD3\xD2\xD0\xC5\xCD\xCD\xC8\xC9";
constexpr char kExternal[] = "\xC2\xCD\xC5\xD8\xCD\xC8\xC9";
const std::string kInsidePage = "\"http://inside.korvalin.test/index.html\",\"Inside\"";
const std::string kOutsidePage = "\"http://outside.korvalin.test/\",\"Outside\"";

class TickTest : public ::testing::Test {
 protected:
  // Writes both files, runs FormCreate and starts one stand-in browser per
  // {service, reply}.
  void Start(const std::string& ranges, const std::vector<std::string>& list,
             const std::vector<std::pair<std::string, std::string>>& browsers) {
    std::string names;
    for (const std::string& name : list) names += name + "\n";
    dir.Write("Korvalin.txt", ranges);
    dir.Write("browsers.txt", names);
    form.FormCreate(&form);
    for (const auto& [service, reply] : browsers) {
      running.push_back(std::make_unique<FakeBrowserProcess>(
          std::vector<std::string>{"--service", service, "--reply", reply}));
      ASSERT_TRUE(running.back()->WaitReady());
    }
  }
  void Tick() { form.Timer1Timer(form.Timer1); }
  std::string Upper() { return form.Label1->Caption(); }
  std::string Lower() { return form.Label2->Caption(); }
  TColor LowerColour() { return form.Label2->Font()->Color(); }

  WorkDir dir;
  TempDir pages;  // reply files that change while a browser runs
  PrivateRuntimeDir runtime;
  TForm1 form{nullptr};
  std::vector<std::unique_ptr<FakeBrowserProcess>> running;
};

TEST_F(TickTest, AnAddressInsideABlockIsInternalInGreen) {
  Start("192.168.0.0/16\n", {"A"}, {{"A", kInsidePage}});
  Tick();
  EXPECT_EQ(Upper(), "192.168.1.20");
  EXPECT_EQ(Lower(), kInternal);
  EXPECT_EQ(LowerColour(), clGreen);
}

TEST_F(TickTest, AnAddressOutsideAllBlocksIsExternalInRed) {
  Start("192.168.0.0/16\n10.0.0.0/8\n", {"A"}, {{"A", kOutsidePage}});
  Tick();
  EXPECT_EQ(Upper(), "203.0.113.7");
  EXPECT_EQ(Lower(), kExternal);
  EXPECT_EQ(LowerColour(), clRed);
}

TEST_F(TickTest, WithNoBlockLoadedEveryAddressIsExternal) {
  Start("", {"A"}, {{"A", kInsidePage}});
  Tick();
  EXPECT_EQ(Upper(), "192.168.1.20");
  EXPECT_EQ(Lower(), kExternal);
}

TEST_F(TickTest, TheLastBrowserInTheListThatAnswersWins) {
  Start("192.168.0.0/16\n", {"A", "B", "Silent"}, {{"A", kOutsidePage}, {"B", kInsidePage}});
  Tick();
  EXPECT_EQ(Upper(), "192.168.1.20");
}

TEST_F(TickTest, AnEarlierAnswerStandsWhenLaterBrowsersAreSilent) {
  Start("192.168.0.0/16\n", {"A", "Silent", "Empty"}, {{"A", kOutsidePage}, {"Empty", ""}});
  Tick();
  EXPECT_EQ(Upper(), "203.0.113.7");
  EXPECT_EQ(Lower(), kExternal);
}

TEST_F(TickTest, WhenTheBrowsersFallSilentBothLabelsEmptyAndTheColourStays) {
  Start("192.168.0.0/16\n", {"A"}, {{"A", kInsidePage}});
  Tick();
  ASSERT_EQ(Lower(), kInternal);
  running.clear();
  Tick();
  EXPECT_EQ(Upper(), "");
  EXPECT_EQ(Lower(), "");
  EXPECT_EQ(LowerColour(), clGreen);
}

TEST_F(TickTest, AnEmptyListEmptiesBothLabels) {
  Start("192.168.0.0/16\n", {}, {});
  form.Label1->SetCaption("stale");
  form.Label2->SetCaption("stale");
  Tick();
  EXPECT_EQ(Upper(), "");
  EXPECT_EQ(Lower(), "");
}

// An https page has an empty host, which does not resolve; an unknown name
// neither. No verdict is formed, no earlier one is left standing, and the
// next tick runs normally.
class PageWithoutAddress : public TickTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PageWithoutAddress, ShowsNoVerdict) {
  std::string file = pages.Write("page", kInsidePage);
  Start("192.168.0.0/16\n", {"A"}, {});
  FakeBrowserProcess browser({"--service", "A", "--reply-file", file});
  ASSERT_TRUE(browser.WaitReady());
  Tick();
  ASSERT_EQ(Lower(), kInternal);
  pages.Write("page", GetParam());
  Tick();
  EXPECT_EQ(Upper(), "");
  EXPECT_EQ(Lower(), "");
  pages.Write("page", kInsidePage);
  Tick();
  EXPECT_EQ(Lower(), kInternal);
}

INSTANTIATE_TEST_SUITE_P(Pages, PageWithoutAddress,
                         ::testing::Values("\"https://inside.korvalin.test/\",\"Secure\"",
                                           "\"http://nowhere.korvalin.test/\",\"Gone\""));

TEST_F(TickTest, EveryTickAsksAfresh) {
  std::string file = pages.Write("page", kInsidePage);
  Start("192.168.0.0/16\n", {"A"}, {});
  FakeBrowserProcess browser({"--service", "A", "--reply-file", file});
  ASSERT_TRUE(browser.WaitReady());
  Tick();
  EXPECT_EQ(Lower(), kInternal);
  pages.Write("page", kOutsidePage);
  Tick();
  EXPECT_EQ(Upper(), "203.0.113.7");
  EXPECT_EQ(Lower(), kExternal);
  EXPECT_EQ(LowerColour(), clRed);
}

}  // namespace
