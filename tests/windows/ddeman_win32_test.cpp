// The DDE client component on the system's DDEML, against fake-browser.exe
// in processes of their own.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_browser_process.h"
#include "platform/ddeman.h"
#include "temp_dir.h"

namespace {

constexpr const char* kTopic = "WWW_GetWindowInfo";
constexpr const char* kItem = "0xFFFFFFFF";

// Each test offers its own service name, so that a browser left over from
// another test can never answer.
std::string ServiceName() {
  return std::string("KorvalinTest.") +
         ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

std::unique_ptr<FakeBrowserProcess> StartBrowser(const std::string& service,
                                                 std::vector<std::string> args) {
  args.insert(args.begin(), {"--service", service});
  auto browser = std::make_unique<FakeBrowserProcess>(args);
  EXPECT_TRUE(browser->WaitReady()) << "fake-browser did not come up";
  return browser;
}

// The reply buffer as bytes, its one added NUL included; nothing for none.
std::optional<std::string> Request(const std::string& service, unsigned timeout_ms = 10000) {
  TDdeClientConv conv(nullptr);
  conv.RequestTimeoutMs = timeout_ms;
  conv.SetLink(service, kTopic);
  std::unique_ptr<char[]> buffer = conv.RequestData(kItem);
  conv.CloseLink();
  if (!buffer) return std::nullopt;
  // The reply's length is where the component's NUL stands: after the
  // last byte that the test server sent.
  return std::string(buffer.get(), std::strlen(buffer.get()) + 1);
}

struct ReplyCase {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> buffer;
};

class RequestReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(RequestReply, GivesTheReplyBytesAndOneNul) {
  std::string service = ServiceName();
  auto browser = StartBrowser(service, GetParam().args);
  EXPECT_EQ(Request(service), GetParam().buffer);
}

const char kPage[] = "\"http://ten.korvalin.test/index.html\",\"Ten\"";

INSTANTIATE_TEST_SUITE_P(
    Replies, RequestReply,
    ::testing::Values(
        ReplyCase{"Page", {"--reply", kPage}, std::string(kPage) + '\0'},
        ReplyCase{"Cyrillic",
                  {"--reply", "\"http://a/\",\"\xC2\xCD\xC5\xD8\xCD\xC8\xC9\""},
                  std::string("\"http://a/\",\"\xC2\xCD\xC5\xD8\xCD\xC8\xC9\"") + '\0'},
        ReplyCase{"Delayed", {"--reply", "late", "--delay-ms", "200"}, std::string("late") + '\0'},
        ReplyCase{"Refused", {"--reply", "x", "--refuse"}, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(DdeClientConv, BytesAfterANulAreKeptInTheBuffer) {
  std::string service = ServiceName();
  auto browser = StartBrowser(service, {"--reply", "first", "--after-nul", "second"});
  TDdeClientConv conv(nullptr);
  ASSERT_TRUE(conv.SetLink(service, kTopic));
  std::unique_ptr<char[]> buffer = conv.RequestData(kItem);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(std::string(buffer.get(), 13), std::string("first\0second\0", 13));
}

TEST(DdeClientConv, AReplyFileIsReadForEveryRequest) {
  TempDir dir;
  std::string file = dir.Write("page.txt", "one");
  std::string service = ServiceName();
  auto browser = StartBrowser(service, {"--reply-file", file});
  EXPECT_EQ(Request(service), std::string("one") + '\0');
  dir.Write("page.txt", "two");
  EXPECT_EQ(Request(service), std::string("two") + '\0');
}

TEST(DdeClientConv, ABrowserThatNeverAnswersGivesNothingAfterTheTimeOut) {
  std::string service = ServiceName();
  auto browser = StartBrowser(service, {"--reply", "x", "--hang"});
  EXPECT_EQ(Request(service, 300), std::nullopt);
  EXPECT_EQ(TDdeClientConv::kDefaultRequestTimeoutMs, 10000u);
}

TEST(DdeClientConv, NamesCompareWithoutCaseAndTopicsMustMatch) {
  std::string service = ServiceName();
  auto browser = StartBrowser(service, {"--reply", "page"});
  std::string shouted = service;
  for (char& c : shouted) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(Request(shouted), std::string("page") + '\0');
  TDdeClientConv conv(nullptr);
  EXPECT_FALSE(conv.SetLink(service, "WWW_Activate"));
  EXPECT_EQ(conv.DdeService(), "") << "a failed link forgets its names";
  EXPECT_EQ(conv.RequestData(kItem), nullptr);
}

TEST(DdeClientConv, EveryLinkIsAConversationOfItsOwn) {
  std::string service = ServiceName();
  auto browser = StartBrowser(service, {"--reply", "page"});
  TDdeClientConv conv(nullptr);
  ASSERT_TRUE(conv.SetLink(service, kTopic));
  conv.CloseLink();
  EXPECT_EQ(conv.Conv(), nullptr);
  EXPECT_EQ(conv.RequestData(kItem), nullptr) << "no conversation after closing";
  conv.CloseLink();  // closing twice is harmless
  ASSERT_TRUE(conv.SetLink(service, kTopic));
  EXPECT_NE(conv.Conv(), nullptr);
  EXPECT_NE(conv.RequestData(kItem), nullptr);
}

// The start attempt runs start_probe.exe, which notes how it was started.
class StartAttempt : public ::testing::Test {
 protected:
  void SetUp() override { SetEnvironmentVariableA("KORVALIN_START_PROBE_LOG", log_.c_str()); }
  void TearDown() override { SetEnvironmentVariableA("KORVALIN_START_PROBE_LOG", nullptr); }

  // The lines start_probe.exe wrote, waiting a while for `at_least` of them
  // since the started programs run on their own.
  std::vector<std::string> Starts(size_t at_least) {
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) {
      std::ifstream in(log_);
      std::string line;
      lines.clear();
      while (std::getline(in, line)) lines.push_back(line);
      if (lines.size() >= at_least) break;
      Sleep(50);
    }
    return lines;
  }

  TempDir dir_;
  std::string log_ = dir_.Path("starts.log");
  std::string probe_ = TestProgramDir() + "start_probe.exe";
};

TEST_F(StartAttempt, StartsServiceAndTopicMinimisedWithoutActivation) {
  TDdeClientConv conv(nullptr);
  EXPECT_FALSE(conv.SetLink(probe_, kTopic)) << "the started probe serves nothing";
  std::vector<std::string> starts = Starts(1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0],
            "show=" + std::to_string(SW_SHOWMINNOACTIVE) + " command=" + probe_ + " " + kTopic);
}

TEST_F(StartAttempt, NamesThatDoNotFitTheCommandBufferAreNotTried) {
  // Blanks after the program's name keep it the same program to start.
  std::string fits = probe_ + std::string(237 - probe_.size(), ' ');
  std::string too_long = fits + " ";
  TDdeClientConv conv(nullptr);
  EXPECT_FALSE(conv.SetLink(too_long, kTopic));
  Sleep(500);
  EXPECT_TRUE(Starts(0).empty()) << "a name of 238 characters started a program";
  EXPECT_FALSE(conv.SetLink(fits, kTopic));
  EXPECT_EQ(Starts(1).size(), 1u) << "a name of 237 characters is tried";
}

TEST_F(StartAttempt, AnEmptyServiceNameStartsNothing) {
  TDdeClientConv conv(nullptr);
  conv.SetLink("", kTopic);
  Sleep(500);
  EXPECT_TRUE(Starts(0).empty());
}

TEST(DdeClientConv, NoServerAndNothingToStartGivesNoLink) {
  TDdeClientConv conv(nullptr);
  EXPECT_FALSE(conv.SetLink("KorvalinTest.NoSuchProgram", kTopic));
  EXPECT_EQ(conv.Conv(), nullptr);
  EXPECT_EQ(conv.RequestData(kItem), nullptr);
}

}  // namespace

namespace {

// What servers offer: the names asked for that a server takes, once each;
// and, where the system's DDEML answers a connect for any name (Wine's
// does not), every other server's.
TEST(DdeOfferedServices, NamesTheServersThatRun) {
  const std::string first = ServiceName() + ".A", second = ServiceName() + ".B";
  auto a = StartBrowser(first, {});
  auto b = StartBrowser(second, {});
  const std::vector<AnsiString> offered =
      DdeOfferedServices({first, second, second, ServiceName() + ".None"});
  EXPECT_EQ(std::count(offered.begin(), offered.end(), first), 1);
  EXPECT_EQ(std::count(offered.begin(), offered.end(), second), 1);
  EXPECT_EQ(std::count(offered.begin(), offered.end(), ServiceName() + ".None"), 0);
  b.reset();
  const std::vector<AnsiString> later = DdeOfferedServices({first, second});
  EXPECT_EQ(std::count(later.begin(), later.end(), second), 0);
  EXPECT_EQ(std::count(later.begin(), later.end(), first), 1);
}

}  // namespace
