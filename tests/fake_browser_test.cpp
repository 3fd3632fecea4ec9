// The stand-in browser as other tests and the demo use it: its command
// line, its life and what it answers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "fake_browser_process.h"
#include "platform/dde/dde_rendezvous.h"
#include "platform/ddeml.h"
#include "runtime_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kTopic = "WWW_GetWindowInfo";

// A client instance of the local DDE for one thread.
class Client {
 public:
  Client() { DdeInitialize(&inst_, nullptr, 0); }
  ~Client() { DdeUninitialize(inst_); }

  DdeConvHandle Connect(const std::string& service, const std::string& topic = kTopic) {
    return DdeConnect(inst_, Name(service), Name(topic), nullptr);
  }
  std::optional<std::string> Request(DdeConvHandle conv, const std::string& item,
                                     unsigned timeout_ms = 2000) {
    auto reply = DdeClientTransaction(conv, Name(item), CF_TEXT, XTYP_REQUEST, timeout_ms);
    if (!reply) return std::nullopt;
    return std::string(reply->begin(), reply->end() - 1);
  }

 private:
  DdeStringHandle Name(const std::string& text) {
    return DdeCreateStringHandle(inst_, text.c_str(), CP_WINANSI);
  }
  DdeInstId inst_ = 0;
};

class FakeBrowserTest : public ::testing::Test {
 protected:
  PrivateRuntimeDir runtime_;
};

TEST_F(FakeBrowserTest, HelpDocumentsEveryOption) {
  FakeBrowserProcess help({"--help"});
  std::string text = help.ReadAllOutput();
  std::optional<int> status = help.WaitExit(10);
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  for (const char* option : {"--service", "--reply", "--reply-file", "--delay-ms", "--refuse",
                             "--hang", "--after-nul", "ready", "SIGTERM"})
    EXPECT_NE(text.find(option), std::string::npos) << option;
}

TEST_F(FakeBrowserTest, RefusesABadCommandLine) {
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--reply", "x"},
      {"--service"},
      {"--service", ""},
      {"--service", "B", "--reply", "x", "--reply-file", "f"},
      {"--service", "B", "--delay-ms", "soon"},
      {"--service", "B", "--delay-ms", "-5"},
      // Decimal digits alone, as every tool reads a number.
      {"--service", "B", "--delay-ms", " 5"},
      {"--service", "B", "--delay-ms", "+5"},
      {"--service", "B", "--delay-ms", "5 "},
      {"--service", "B", "--colour"},
  };
  for (const auto& args : bad) {
    FakeBrowserProcess browser(args);
    EXPECT_FALSE(browser.WaitReady());
    std::optional<int> status = browser.WaitExit(10);
    EXPECT_TRUE(ExitedWith(status, 2))
        << testing::PrintToString(args) << " status " << testing::PrintToString(status);
  }
}

TEST_F(FakeBrowserTest, ExitsWithoutReadyWhenTheDirectoryIsUnsafe) {
  ASSERT_EQ(mkdir(runtime_.Rendezvous().c_str(), 0755), 0);
  FakeBrowserProcess browser({"--service", "Browser"});
  EXPECT_FALSE(browser.WaitReady());
  std::optional<int> status = browser.WaitExit(10);
  EXPECT_TRUE(ExitedWith(status, 1)) << testing::PrintToString(status);
}

TEST_F(FakeBrowserTest, AnswersItsTopicInAnyCaseForAnyItem) {
  FakeBrowserProcess browser({"--service", "Browser", "--reply", "page"});
  ASSERT_TRUE(browser.WaitReady());
  Client client;
  EXPECT_EQ(client.Connect("Browser", "WWW_GetWindowInfo2"), nullptr);
  EXPECT_EQ(client.Connect("Browser", "WWW_Activate"), nullptr);
  DdeConvHandle conv = client.Connect("bRoWsEr", "www_getwindowinfo");
  ASSERT_NE(conv, nullptr);
  for (const char* item : {"0xFFFFFFFF", "1", "anything"})
    EXPECT_EQ(client.Request(conv, item), "page");
}

// A put-off answer does not hold up other conversations.
TEST_F(FakeBrowserTest, ServesOthersWhileAnAnswerIsDelayed) {
  FakeBrowserProcess browser({"--service", "Browser", "--reply", "page", "--delay-ms", "800"});
  ASSERT_TRUE(browser.WaitReady());
  Client first;
  DdeConvHandle waiting = first.Connect("Browser");
  ASSERT_NE(waiting, nullptr);
  EXPECT_FALSE(first.Request(waiting, "0xFFFFFFFF", 100).has_value());  // still delayed

  Client second;
  auto start = Clock::now();
  DdeConvHandle conv = second.Connect("Browser");
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  ASSERT_NE(conv, nullptr);
  EXPECT_EQ(second.Request(conv, "0xFFFFFFFF", 5000), "page");
  EXPECT_EQ(first.Request(waiting, "0xFFFFFFFF", 5000), "page");
}

struct StopCase {
  const char* name;
  int signal;
  std::vector<std::string> extra;  // options that leave a request pending
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopSignals : public FakeBrowserTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopSignals, EndTheProgramWithExitZeroAndTakeItsSocket) {
  std::vector<std::string> args = {"--service", "Browser"};
  args.insert(args.end(), GetParam().extra.begin(), GetParam().extra.end());
  FakeBrowserProcess browser(args);
  ASSERT_TRUE(browser.WaitReady());
  EXPECT_EQ(dde::InstanceSockets(runtime_.Rendezvous()).size(), 1u);
  Client client;
  DdeConvHandle conv = client.Connect("Browser");
  ASSERT_NE(conv, nullptr);
  EXPECT_FALSE(client.Request(conv, "0xFFFFFFFF", 50).has_value());  // left pending

  auto start = Clock::now();
  std::optional<int> status = browser.Stop(GetParam().signal);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  ASSERT_TRUE(status && WIFEXITED(*status)) << testing::PrintToString(status);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_TRUE(dde::InstanceSockets(runtime_.Rendezvous()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, StopSignals,
    ::testing::Values(StopCase{"TermWhileHanging", SIGTERM, {"--hang"}},
                      StopCase{"IntWhileHanging", SIGINT, {"--hang"}},
                      StopCase{"TermDuringADelay", SIGTERM, {"--delay-ms", "60000"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
