#include "platform/ddeman.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_processes.h"
#include "dde_test_server.h"
#include "fake_browser_process.h"
#include "runtime_dir.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kTopic = "WWW_GetWindowInfo";
constexpr const char* kItem = "0xFFFFFFFF";

std::vector<int> ChildPids() {
  std::vector<int> pids;
  for (const ChildState& child : Children()) pids.push_back(child.pid);
  std::sort(pids.begin(), pids.end());
  return pids;
}

long MillisecondsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A server callback that counts connects and accepts them or not.
DdeCallback CountingConnects(std::atomic<int>& connects, bool accept) {
  return [&connects, accept](const DdeCallbackEvent& event) {
    if (event.Type != XTYP_CONNECT) return DdeAnswer::Data("page");
    ++connects;
    return accept ? DdeAnswer::Accept() : DdeAnswer::Refuse();
  };
}

class DdeClientConvTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mkdir(bin_.c_str(), 0755), 0); }

  // A fake-browser offering `service`, ready to answer.
  std::unique_ptr<FakeBrowserProcess> StartBrowser(const std::string& service,
                                                   std::vector<std::string> args) {
    args.insert(args.begin(), {"--service", service});
    auto browser = std::make_unique<FakeBrowserProcess>(args);
    EXPECT_TRUE(browser->WaitReady());
    return browser;
  }

  // A script on PATH that notes its arguments and its stdin in `log`.
  std::string WriteLoggingProgram(const std::string& name) {
    std::string log = scratch_.Path(name.substr(0, 20) + ".log");
    WriteScript(
        bin_, name,
        "echo \"$*\" >> " + log + "\necho \"stdin:$(readlink /proc/$$/fd/0)\" >> " + log + "\n");
    return log;
  }

  PrivateRuntimeDir runtime_;
  TempDir scratch_;
  std::string bin_ = scratch_.Path("bin");
  PathPrefix path_{bin_};
};

struct ReplyCase {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> buffer;  // the bytes RequestData gives, NUL included
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class Replies : public DdeClientConvTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(Replies, GiveTheReplyBytesAndOneNul) {
  auto browser = StartBrowser("Browser", GetParam().args);
  TDdeClientConv conv(nullptr);
  ASSERT_TRUE(conv.SetLink("Browser", kTopic));
  std::unique_ptr<char[]> buffer = conv.RequestData(kItem);
  const std::optional<std::string>& expected = GetParam().buffer;
  ASSERT_EQ(buffer != nullptr, expected.has_value());
  if (expected) {
    EXPECT_EQ(std::string(buffer.get(), expected->size()), *expected);
  }
  conv.CloseLink();
}

INSTANTIATE_TEST_SUITE_P(
    FakeBrowser, Replies,
    ::testing::Values(
        ReplyCase{"Page",
                  {"--reply", "\"http://example.org/a\",\"Title\""},
                  std::string("\"http://example.org/a\",\"Title\"\0", 31)},
        ReplyCase{"BytesAfterANul",
                  {"--reply", "\"http://h/\"", "--after-nul", "hidden"},
                  std::string("\"http://h/\"\0hidden\0", 19)},
        ReplyCase{"ZeroBytes", {"--reply", ""}, std::string("\0", 1)},
        ReplyCase{"Refusal", {"--reply", "x", "--refuse"}, std::nullopt},
        ReplyCase{"UnreadableReplyFile", {"--reply-file", "/nonexistent/page"}, std::nullopt},
        ReplyCase{"AnswerAfterADelay",
                  {"--reply", "slow page", "--delay-ms", "200"},
                  std::string("slow page\0", 10)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DdeClientConvTest, TheReplyFileIsReadForEveryRequest) {
  std::string page = scratch_.Write("page", "\"http://first/\"");
  auto browser = StartBrowser("Browser", {"--reply-file", page});
  TDdeClientConv conv(nullptr);
  ASSERT_TRUE(conv.SetLink("Browser", kTopic));
  std::unique_ptr<char[]> first = conv.RequestData(kItem);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first.get(), "\"http://first/\"");
  scratch_.Write("page", "\"http://second/\"");
  std::unique_ptr<char[]> second = conv.RequestData(kItem);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second.get(), "\"http://second/\"");
}

TEST_F(DdeClientConvTest, AHangingBrowserGivesNothingAfterTheSetTimeOut) {
  auto browser = StartBrowser("Browser", {"--hang"});
  TDdeClientConv conv(nullptr);
  conv.RequestTimeoutMs = 300;
  ASSERT_TRUE(conv.SetLink("Browser", kTopic));
  auto start = Clock::now();
  EXPECT_EQ(conv.RequestData(kItem), nullptr);
  long elapsed = MillisecondsSince(start);
  EXPECT_GE(elapsed, 300);
  EXPECT_LT(elapsed, 800);
}

// The one slow test: the default settings, and the default time-out holds.
TEST_F(DdeClientConvTest, StartsWithTheDefaultsAndWaitsTenSecondsForAHangingBrowser) {
  auto browser = StartBrowser("Browser", {"--hang"});
  TDdeClientConv conv(nullptr);
  EXPECT_EQ(conv.ConnectMode, ddeAutomatic);
  EXPECT_FALSE(conv.FormatChars);
  EXPECT_EQ(conv.ServiceApplication, "");
  EXPECT_EQ(conv.DdeService(), "");
  EXPECT_EQ(conv.DdeTopic(), "");
  EXPECT_FALSE(conv.OnOpen);
  EXPECT_FALSE(conv.OnClose);
  EXPECT_NE(DdeGetLastError(DdeMgr().InstId()), static_cast<unsigned>(DMLERR_DLL_NOT_INITIALIZED));

  ASSERT_TRUE(conv.SetLink("Browser", kTopic));
  auto start = Clock::now();
  EXPECT_EQ(conv.RequestData(kItem), nullptr);
  long elapsed = MillisecondsSince(start);
  EXPECT_GE(elapsed, 10000);
  EXPECT_LT(elapsed, 11500);
}

TEST_F(DdeClientConvTest, AServiceNobodyOffersFailsQuietly) {
  TDdeClientConv conv(nullptr);
  EXPECT_FALSE(conv.SetLink("korvalin-nobody-offers-this", kTopic));
  EXPECT_EQ(conv.DdeService(), "");
  EXPECT_EQ(conv.DdeTopic(), "");
  EXPECT_EQ(conv.Conv(), nullptr);
  EXPECT_EQ(conv.RequestData(kItem), nullptr);
  conv.CloseLink();
  conv.CloseLink();
}

// No server answers: "service topic" is started, and only when that
// succeeded is the connect asked once more, at once.
TEST_F(DdeClientConvTest, StartsTheServiceAsAProgramAndConnectsOnceMore) {
  std::string log = WriteLoggingProgram("korvalin-browser");
  std::atomic<int> connects_started{0}, connects_absent{0};
  DdeTestServer started({"korvalin-browser"}, CountingConnects(connects_started, false));
  DdeTestServer absent({"korvalin-absent"}, CountingConnects(connects_absent, false));
  ASSERT_TRUE(started.Ok() && absent.Ok());

  TDdeClientConv conv(nullptr);
  EXPECT_FALSE(conv.SetLink("korvalin-browser", kTopic));
  EXPECT_EQ(connects_started, 2);
  auto lines = WaitForMarkerLine(log, "stdin:/dev/null");
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(lines->front(), "WWW_GetWindowInfo");

  EXPECT_FALSE(conv.SetLink("korvalin-absent", kTopic));
  EXPECT_EQ(connects_absent, 1);
}

TEST_F(DdeClientConvTest, RepeatedStartAttemptsLeaveNoZombies) {
  WriteScript(bin_, "korvalin-quick", "exit 0\n");
  for (int i = 0; i < 100; ++i) {
    TDdeClientConv conv(nullptr);
    ASSERT_FALSE(conv.SetLink("korvalin-quick", kTopic));
  }
  ASSERT_TRUE(WaitUntilChildrenEnded(20));
  TDdeClientConv last(nullptr);
  EXPECT_FALSE(last.SetLink("korvalin-quick", kTopic));
  ASSERT_TRUE(WaitUntilChildrenEnded(20));
  EXPECT_LE(ZombieChildren(), 1);
}

// A launcher that starts the browser's server in the background and exits
// at once: its server answers every query from then on, so no start
// attempt comes again, and the ended launcher must still be collected.
TEST_F(DdeClientConvTest, ALauncherThatHandsOffToItsServerLeavesNoZombieWhileQueriesGoOn) {
  // The servers the launcher leaves behind are no children of ours: they
  // are stopped by the pids it notes, however the test ends.
  struct HandedOff {
    std::string pids;
    ~HandedOff() {
      std::ifstream in(pids);
      for (pid_t pid; in >> pid;) kill(pid, SIGTERM);
    }
  } handed_off{scratch_.Path("servers.pid")};
  WriteScript(bin_, "korvalin-launcher",
              std::string(FAKE_BROWSER_PATH) +
                  " --service korvalin-launcher --reply '\"http://handed-off/\"'"
                  " >/dev/null 2>&1 &\necho $! >> " +
                  handed_off.pids + "\nexit 0\n");
  auto query = [] {
    TDdeClientConv conv(nullptr);
    conv.SetLink("korvalin-launcher", kTopic);
    std::unique_ptr<char[]> reply = conv.RequestData(kItem);
    return reply ? std::optional<std::string>(reply.get()) : std::nullopt;
  };
  std::optional<std::string> reply;
  for (auto deadline = Clock::now() + std::chrono::seconds(10); !reply && Clock::now() < deadline;)
    reply = query();
  ASSERT_EQ(reply, "\"http://handed-off/\"");
  ASSERT_TRUE(WaitUntilChildrenEnded(10)) << "the launcher did not exit";

  // Ticks go on, and the server answers them all: no start attempt comes.
  for (int tick = 0; tick < 3; ++tick) {
    EXPECT_EQ(query(), reply);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(ZombieChildren(), 0);
}

// With the empty name the start attempt would run the topic as a program;
// there must be none.
TEST_F(DdeClientConvTest, TheEmptyServiceNameMakesNoStartAttempt) {
  WriteLoggingProgram(kTopic);
  std::vector<int> before = ChildPids();
  TDdeClientConv conv(nullptr);
  EXPECT_FALSE(conv.SetLink("", kTopic));
  EXPECT_EQ(ChildPids(), before) << "a program was started";
}

struct LengthCase {
  std::size_t length;
  bool links;
};

class ServiceNameLength : public DdeClientConvTest,
                          public ::testing::WithParamInterface<LengthCase> {};

// "service topic" and its NUL must fit 256 bytes: up to 237 characters the
// connect is made; beyond, neither connect nor start attempt.
TEST_P(ServiceNameLength, DecidesWhetherTheLinkIsTried) {
  std::string service = "k" + std::string(GetParam().length - 1, 'x');
  WriteLoggingProgram(service);
  std::atomic<int> connects{0};
  DdeTestServer server({service}, CountingConnects(connects, true));
  ASSERT_TRUE(server.Ok());

  std::vector<int> before = ChildPids();
  TDdeClientConv conv(nullptr);
  EXPECT_EQ(conv.SetLink(service, kTopic), GetParam().links);
  EXPECT_EQ(connects, GetParam().links ? 1 : 0);
  EXPECT_EQ(ChildPids(), before) << "a program was started";
}

INSTANTIATE_TEST_SUITE_P(Limit, ServiceNameLength,
                         ::testing::Values(LengthCase{237, true}, LengthCase{238, false}),
                         [](const auto& info) { return std::to_string(info.param.length); });

TEST_F(DdeClientConvTest, TwoLinksOpenTwoConversations) {
  auto browser = StartBrowser("Browser", {"--reply", "page"});
  TDdeClientConv first(nullptr), second(nullptr);
  ASSERT_TRUE(first.SetLink("Browser", kTopic));
  ASSERT_TRUE(second.SetLink("Browser", kTopic));
  EXPECT_NE(first.Conv(), second.Conv());
  EXPECT_STREQ(first.RequestData(kItem).get(), "page");
  first.CloseLink();
  EXPECT_EQ(first.RequestData(kItem), nullptr);
  std::unique_ptr<char[]> still = second.RequestData(kItem);
  ASSERT_NE(still, nullptr);
  EXPECT_STREQ(still.get(), "page");
}

TEST_F(DdeClientConvTest, SetLinkReplacesTheLinkItHolds) {
  std::atomic<int> connects{0}, disconnects{0};
  DdeTestServer server({"Browser"}, [&](const DdeCallbackEvent& event) {
    if (event.Type == XTYP_CONNECT) ++connects;
    if (event.Type == XTYP_DISCONNECT) ++disconnects;
    return event.Type == XTYP_CONNECT ? DdeAnswer::Accept() : DdeAnswer::Data("page");
  });
  ASSERT_TRUE(server.Ok());
  TDdeClientConv conv(nullptr);
  ASSERT_TRUE(conv.SetLink("Browser", kTopic));
  DdeConvHandle first = conv.Conv();
  ASSERT_TRUE(conv.SetLink("BROWSER", kTopic));
  EXPECT_NE(conv.Conv(), first);
  EXPECT_EQ(conv.DdeService(), "BROWSER");
  EXPECT_EQ(connects, 2);
  DdeConvInfo info{};
  EXPECT_FALSE(DdeQueryConvInfo(first, &info)) << "the first conversation is still open";

  EXPECT_FALSE(conv.SetLink("korvalin-nobody-offers-this", kTopic));
  EXPECT_EQ(conv.DdeService(), "");
  EXPECT_EQ(conv.Conv(), nullptr);
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (disconnects < 2 && Clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(disconnects, 2);
}

class ConversationFormat : public DdeClientConvTest,
                           public ::testing::WithParamInterface<std::pair<unsigned, unsigned>> {};

// The request goes out in the format the conversation names, else CF_TEXT.
TEST_P(ConversationFormat, ChoosesTheRequestFormat) {
  std::atomic<unsigned> requested{0};
  unsigned named = GetParam().first;
  DdeTestServer server({"Browser"}, [&, named](const DdeCallbackEvent& event) {
    if (event.Type == XTYP_CONNECT) return DdeAnswer::Accept(named);
    requested = event.Format;
    return DdeAnswer::Data("page");
  });
  ASSERT_TRUE(server.Ok());
  TDdeClientConv conv(nullptr);
  ASSERT_TRUE(conv.SetLink("Browser", kTopic));
  ASSERT_NE(conv.RequestData(kItem), nullptr);
  EXPECT_EQ(requested, GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(NamedOrNot, ConversationFormat,
                         ::testing::Values(std::make_pair(0u, CF_TEXT), std::make_pair(7u, 7u)));

// What the trace hears of one link and request, as words.
class RecordingTrace : public TDdeClientTrace {
 public:
  RecordingTrace() { SetDdeClientTrace(this); }
  ~RecordingTrace() override { SetDdeClientTrace(nullptr); }

  void Connected(TDdeOutcome outcome) override { events.push_back("connect " + Name(outcome)); }
  void StartAttempted(const AnsiString& command, unsigned result) override {
    events.push_back("start " + command + " " + std::to_string(result));
  }
  void Requested(TDdeOutcome outcome) override { events.push_back("request " + Name(outcome)); }

  std::vector<std::string> events;

 private:
  static std::string Name(TDdeOutcome outcome) {
    switch (outcome) {
      case TDdeOutcome::kDone:
        return "done";
      case TDdeOutcome::kNoServer:
        return "no server";
      case TDdeOutcome::kUnsafeRendezvous:
        return "unsafe";
      case TDdeOutcome::kNameTooLong:
        return "too long";
      case TDdeOutcome::kRefused:
        return "refused";
      case TDdeOutcome::kTimedOut:
        return "timed out";
      case TDdeOutcome::kEnded:
        return "ended";
      case TDdeOutcome::kOther:
        break;
    }
    return "other";
  }
};

struct TraceCase {
  const char* name;
  std::vector<std::string> browser;  // fake-browser's arguments after the service; none: absent
  std::string service;
  bool program_on_path;
  std::vector<std::string> events;
};

class TracedSteps : public DdeClientConvTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(TracedSteps, TellEachStepAndChangeNothing) {
  const TraceCase& c = GetParam();
  std::unique_ptr<FakeBrowserProcess> browser;
  if (!c.browser.empty()) browser = StartBrowser(c.service, c.browser);
  if (c.program_on_path) WriteScript(bin_, c.service, "exit 0\n");
  std::unique_ptr<char[]> untraced, traced;
  {
    TDdeClientConv conv(nullptr);
    conv.RequestTimeoutMs = 300;
    conv.SetLink(c.service, kTopic);
    untraced = conv.RequestData(kItem);
  }
  RecordingTrace trace;
  {
    TDdeClientConv conv(nullptr);
    conv.RequestTimeoutMs = 300;
    conv.SetLink(c.service, kTopic);
    traced = conv.RequestData(kItem);
  }
  EXPECT_EQ(trace.events, c.events);
  // The programs started run to their end while their folder still exists.
  if (c.program_on_path) {
    EXPECT_TRUE(WaitUntilChildrenEnded(10));
  }
  ASSERT_EQ(traced == nullptr, untraced == nullptr);
  if (traced) {
    EXPECT_STREQ(traced.get(), untraced.get());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TracedSteps,
    ::testing::Values(
        TraceCase{"Answering",
                  {"--reply", "page"},
                  "korvalin-traced",
                  false,
                  {"connect done", "request done"}},
        TraceCase{"Refusing",
                  {"--refuse"},
                  "korvalin-traced",
                  false,
                  {"connect done", "request refused"}},
        TraceCase{
            "Hanging", {"--hang"}, "korvalin-traced", false, {"connect done", "request timed out"}},
        TraceCase{"AbsentWithNothingToStart",
                  {},
                  "korvalin-traced-absent",
                  false,
                  {"connect no server", "start korvalin-traced-absent WWW_GetWindowInfo 2"}},
        TraceCase{"AbsentWithAProgram",
                  {},
                  "korvalin-traced-program",
                  true,
                  {"connect no server", "start korvalin-traced-program WWW_GetWindowInfo 33",
                   "connect no server"}},
        TraceCase{"NameTooLong", {}, std::string(238, 'k'), false, {"connect too long"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// What servers offer: the names each running server publishes.
TEST_F(DdeClientConvTest, OfferedServicesAreThoseOfTheServersThatRun) {
  auto a = StartBrowser("Offered.A", {});
  auto b = StartBrowser("Offered.B", {});
  std::vector<AnsiString> offered = DdeOfferedServices();
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, (std::vector<AnsiString>{"Offered.A", "Offered.B"}));
  b.reset();
  EXPECT_EQ(DdeOfferedServices(), std::vector<AnsiString>{"Offered.A"});
}

}  // namespace
