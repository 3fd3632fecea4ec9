// korvalin-check's "which address the verdict is about", asked of the real
// browser host fed as Firefox feeds it and of a stand-in browser over DDE,
// in a private network namespace whose names come from
// tests/private_net/hosts; the window's own verdict is the tick's.
#include "address_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "fake_browser_process.h"
#include "native_frame.h"
#include "page_query_client.h"
#include "runtime_dir.h"
#include "work_dir.h"

namespace {

const std::vector<std::string> kFirefoxArgs = {
    "/home/u/.mozilla/native-messaging-hosts/korvalin.browser_host.json",
    "page-watch@korvalin.invalid"};

// A Firefox report of `url` whose response came from `ip` by `proxy`.
std::string Report(const std::string& url, const std::string& ip, const std::string& proxy) {
  return NativeFrame(R"({"url":")" + url + R"(","title":"T","connection":{"id":"1","ip":")" + ip +
                     R"(","fromCache":false,"proxy":")" + proxy + R"("}})");
}

struct Case {
  const char* what;
  std::string report;
  const char* label1;  // what the window shows
  std::vector<std::string> told;
  std::vector<std::string> not_told;
  const char* brief;
};

const char kDiffer[] = "the two verdicts differ";

const Case kCases[] = {
    {"the browser reached another server than the name gives",
     Report("http://outside.korvalin.test:8080/p", "10.0.0.1", "direct"),
     "10.0.0.1",
     {"the browser's own connection to \"outside.korvalin.test\": the browser reached the server "
      "at 10.0.0.1 itself, over IPv4",
      "Korvalin's own lookup of \"outside.korvalin.test\": 203.0.113.7  ВНЕШНИЙ",
      "the two verdicts differ: the window shows the one for the browser's address, 10.0.0.1  "
      "ВНУТРЕННИЙ"},
     {},
     "the browser's address"},
    {"the browser reached the server the name gives",
     Report("http://inside.korvalin.test/", "192.168.1.20", "direct"),
     "192.168.1.20",
     {"the browser's own connection to \"inside.korvalin.test\"",
      "Korvalin's own lookup of \"inside.korvalin.test\": 192.168.1.20  ВНУТРЕННИЙ"},
     {kDiffer},
     "the browser's address"},
    {"through a proxy inside the region",
     Report("http://outside.korvalin.test/", "10.9.9.9", "http"),
     "203.0.113.7",
     {"Korvalin's own lookup of \"outside.korvalin.test\", not the browser's connection: the "
      "browser fetched the page through a proxy (http); the address it gives is the proxy's"},
     {kDiffer, "10.9.9.9  "},
     "own lookup: a proxy"},
    {"over IPv6",
     Report("http://inside.korvalin.test/", "2001:db8::1", "direct"),
     "192.168.1.20",
     {"Korvalin's own lookup of \"inside.korvalin.test\", not the browser's connection: the "
      "browser reached the server over IPv6 (2001:db8::1); the region holds IPv4 blocks only, "
      "so the name's IPv4 address is judged"},
     {kDiffer},
     "own lookup: IPv6"},
};

class AddressCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.Write("Korvalin.txt", "10.0.0.0/8\n192.168.0.0/16\n"); }

  TickReport Tick(const std::string& service) {
    dir.Write("browsers.txt", service + "\n");
    window = std::make_unique<TForm1Core>();
    window->LoadRegionTable();
    window->LoadBrowserList();
    return RunTick(*window);
  }

  WorkDir dir;
  PrivateRuntimeDir runtime;
  std::unique_ptr<TForm1Core> window;
};

TEST_F(AddressCheckTest, TellsWhichAddressTheVerdictIsAboutAndWhy) {
  for (const Case& c : kCases) {
    ChildProcess host(BROWSER_HOST_PATH, kFirefoxArgs, {{}, ChildProcess::Stdin::kPipe});
    ASSERT_TRUE(host.WriteStdin(c.report)) << c.what;
    PageQueryClient client("Korvalin.Firefox");
    ASSERT_TRUE(client.WaitUntilAnswering()) << c.what;
    // The report takes a moment to reach the serving side.
    for (int i = 0; i < 500 && !client.Query(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const TickReport tick = Tick("Korvalin.Firefox");
    ASSERT_EQ(tick.label1, c.label1) << c.what;
    const AddressCheck check = CheckAddress(tick, *window);
    const std::string text = AddressCheckText(tick, check, ReportStyle{});
    for (const std::string& told : c.told)
      EXPECT_NE(text.find(told), std::string::npos) << c.what << "\n" << text;
    for (const std::string& not_told : c.not_told)
      EXPECT_EQ(text.find(not_told), std::string::npos) << c.what << "\n" << text;
    EXPECT_EQ(AddressCheckBrief(check), c.brief) << c.what;
  }
}

// A browser over DDE answers every item with its page: no note.
TEST_F(AddressCheckTest, ABrowserOverDdeIsLookedUpByTheDdeBrowsersRule) {
  FakeBrowserProcess browser(
      {"--service", "Netscape", "--reply", "\"http://inside.korvalin.test/\",\"Inside\""});
  ASSERT_TRUE(browser.WaitReady());
  const TickReport tick = Tick("Netscape");
  const AddressCheck check = CheckAddress(tick, *window);
  EXPECT_FALSE(check.note);
  const std::string text = AddressCheckText(tick, check, ReportStyle{});
  EXPECT_NE(text.find("Korvalin's own lookup of the page host \"inside.korvalin.test\": "
                      "\"Netscape\" answers as a browser over DDE does"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("the DDE browsers' rule"), std::string::npos) << text;
  EXPECT_EQ(AddressCheckBrief(check), "own lookup: a browser over DDE");
}

TEST_F(AddressCheckTest, NoReplyKeptNothingToTell) {
  const TickReport tick = Tick("Nobody");
  const AddressCheck check = CheckAddress(tick, *window);
  EXPECT_EQ(AddressCheckText(tick, check, ReportStyle{}), "");
  EXPECT_EQ(AddressCheckBrief(check), "");
}

}  // namespace
