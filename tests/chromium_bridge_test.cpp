// korvalin-chromium as a program: its answers to the page query from
// canned DevTools target lists on 127.0.0.1, how it finds the browser's
// port, its command line, and its life (one per user, ends when idle,
// started by the page query's start attempt).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge_process.h"
#include "canned_http_server.h"
#include "child_processes.h"
#include "endpoint_of_user.h"
#include "other_user.h"
#include "platform/dde/dde_rendezvous.h"
#include "platform/ddeman.h"
#include "platform/winexec.h"
#include "runtime_dir.h"
#include "temp_dir.h"

namespace {

// Code page 1251 of "Привет".
constexpr const char* kPrivetCp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";

std::string PageList(const std::string& url, const std::string& title) {
  return R"([{"type":"page","url":")" + url + R"(","title":")" + title + R"("}])";
}

// Sets a variable of this process for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) saved_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (saved_)
      setenv(name_, saved_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Writes DIR/DevToolsActivePort as a browser does: the port, then the
// browser target's path.
void WritePortFile(const std::string& dir, const std::string& first_line,
                   const std::string& rest = "/devtools/browser/0c7a\n") {
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/DevToolsActivePort", std::ios::binary) << first_line << rest;
}

// Sets the file's modification time to `seconds_ago` before now.
void AgePortFile(const std::string& dir, int seconds_ago) {
  timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds_ago;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/DevToolsActivePort").c_str(), times, 0), 0);
}

// The most memory the process has held so far (VmHWM), in KiB.
std::optional<long> PeakMemoryKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return std::nullopt;
}

// A port on 127.0.0.1 where nothing listens.
unsigned ClosedPort() {
  auto server = std::make_unique<CannedHttpServer>();
  unsigned port = server->Port();
  server.reset();
  return port;
}

class ChromiumBridgeTest : public ::testing::Test {
 protected:
  // A bridge that takes conversations.
  std::unique_ptr<BridgeProcess> StartBridge(
      std::vector<std::string> args,
      const std::map<std::string, std::optional<std::string>>& environment = {}) {
    auto bridge = std::make_unique<BridgeProcess>(std::move(args), environment);
    EXPECT_TRUE(bridge->Started());
    EXPECT_TRUE(client_.WaitUntilAnswering()) << bridge->StandardError();
    return bridge;
  }

  std::unique_ptr<BridgeProcess> StartBridgeOn(const CannedHttpServer& endpoint) {
    return StartBridge({"--port", std::to_string(endpoint.Port())});
  }

  PrivateRuntimeDir runtime_;
  PageQueryClient client_;
  TempDir files_;
};

// ---------------------------------------------------------------------------
// The reply, from canned target lists.

struct ListCase {
  const char* what;
  std::string body;
  int status;
  std::optional<std::string> reply;  // nothing: the request is refused
};

// `depth` arrays, one inside the other.
std::string Nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::vector<ListCase> ListCases() {
  const std::string small_page = R"({"type":"page","url":"http://small.test/","title":"s"})";
  return {
      {"one page", PageList("http://127.0.0.1/index.html", "Erste"), 200,
       R"("http://127.0.0.1/index.html","Erste")"},
      {"several pages: the first, the most recently active, wins",
       R"([{"type":"page","url":"http://new.test/","title":"New"},)"
       R"({"type":"page","url":"http://old.test/","title":"Old"}])",
       200, R"("http://new.test/","New")"},
      {"targets of other types before the page",
       R"([{"type":"browser_ui","url":"chrome://omnibox-popup.top-chrome/","title":""},)"
       R"({"type":"service_worker","url":"http://sw.test/sw.js","title":"sw"},)"
       R"({"url":"http://untyped.test/"},"a string",)"
       R"({"type":"page","url":"http://page.test/p","title":"P"}])",
       200, R"("http://page.test/p","P")"},
      {"the endpoint's escapes in a title are undone, quotes escaped again",
       PageList("http://q.test/", "Say &quot;hi&quot; &amp; &lt;b&gt; it&#39;s &amp;quot;"), 200,
       R"("http://q.test/","Say \"hi\" & <b> it's &quot;")"},
      {"a raw quote in the title", PageList("http://q.test/", R"(a \"b\")"), 200,
       R"("http://q.test/","a \"b\"")"},
      {"Cyrillic kept in code page 1251, CJK becomes ?",
       PageList("http://127.0.0.1/\u043F", "Привет 你好"), 200,
       std::string("\"http://127.0.0.1/") + "\xEF" + "\",\"" + kPrivetCp1251 + " ??\""},
      {"a page without a title", R"([{"type":"page","url":"http://untitled.test/"}])", 200,
       R"("http://untitled.test/","")"},
      {"no page target", R"([{"type":"browser_ui","url":"chrome://x/","title":""}])", 200,
       std::nullopt},
      {"an empty list", "[]", 200, std::nullopt},
      {"malformed JSON", R"([{"type":"page","url":"http://cut.test/")", 200, std::nullopt},
      {"JSON that is not a list", R"({"type":"page","url":"http://obj.test/","title":""})", 200,
       std::nullopt},
      {"an empty body", "", 200, std::nullopt},
      {"a valid list with another status", PageList("http://404.test/", "x"), 404, std::nullopt},
      {"a list larger than any browser's",
       "[" + small_page + R"(,{"type":"other","title":")" + std::string(9u << 20, 'x') + "\"}]",
       200, std::nullopt},
      {"nesting of fields as deep as the bridge takes",
       R"([{"type":"page","url":"http://nested.test/","title":"n","x":)" + Nested(30) + "}]", 200,
       R"("http://nested.test/","n")"},
      {"brackets in strings do not nest",
       R"([{"type":"page","url":"http://brackets.test/[[[","title":"\"{{{{"}])", 200,
       R"("http://brackets.test/[[[","\"{{{{")"},
      {"a page behind nesting deeper than any browser's",
       "[" + Nested(100) + "," + small_page + "]", 200, std::nullopt},
  };
}

TEST_F(ChromiumBridgeTest, AnswersInTheShapeBrowsersGiveOrRefuses) {
  CannedHttpServer endpoint;
  auto bridge = StartBridgeOn(endpoint);
  for (const ListCase& c : ListCases()) {
    SCOPED_TRACE(c.what);
    endpoint.Answer(c.body, c.status);
    std::optional<std::string> reply = client_.Query();
    EXPECT_EQ(reply, c.reply);
    if (!c.reply) {
      EXPECT_EQ(client_.LastError(), DMLERR_NOTPROCESSED);
    }
  }
  EXPECT_TRUE(ExitedWith(bridge->Stop(), 0));
  EXPECT_EQ(bridge->StandardOutput(), "");
  EXPECT_EQ(bridge->StandardError(), "");
}

// The largest body the bridge reads, all of it nesting: refused before it
// is parsed, so it costs about the body's size, not a tree of millions of
// levels (hundreds of MB).
TEST_F(ChromiumBridgeTest, DeepNestingIsRefusedWithoutBuildingIt) {
  CannedHttpServer endpoint;
  auto bridge = StartBridgeOn(endpoint);
  endpoint.Answer(Nested(4u << 20));
  EXPECT_EQ(client_.Query(), std::nullopt);
  EXPECT_EQ(client_.LastError(), DMLERR_NOTPROCESSED);
  std::optional<long> peak = PeakMemoryKiB(bridge->Pid());
  ASSERT_TRUE(peak.has_value());
  EXPECT_LT(*peak, 64 * 1024) << "KiB at the peak";
}

// Plain GET of /json/list on 127.0.0.1, never through a proxy the
// environment names.
TEST_F(ChromiumBridgeTest, AsksTheEndpointDirectlyWhateverProxyIsSet) {
  CannedHttpServer endpoint, proxy;
  endpoint.Answer(PageList("http://direct.test/", "direct"));
  proxy.Answer(PageList("http://proxied.test/", "proxied"));
  std::string proxy_url = "http://127.0.0.1:" + std::to_string(proxy.Port());
  BridgeProcess bridge({"--port", std::to_string(endpoint.Port())}, {{"http_proxy", proxy_url},
                                                                     {"HTTP_PROXY", proxy_url},
                                                                     {"all_proxy", proxy_url},
                                                                     {"ALL_PROXY", proxy_url},
                                                                     {"no_proxy", std::nullopt},
                                                                     {"NO_PROXY", std::nullopt}});
  ASSERT_TRUE(client_.WaitUntilAnswering());
  EXPECT_EQ(client_.Query(), R"("http://direct.test/","direct")");
  EXPECT_TRUE(proxy.Requests().empty());
  std::vector<std::string> requests = endpoint.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("GET /json/list HTTP/1.1\r\n", 0), 0u) << requests[0];
  EXPECT_NE(requests[0].find("\r\nHost: 127.0.0.1:" + std::to_string(endpoint.Port()) + "\r\n"),
            std::string::npos)
      << requests[0];
}

TEST_F(ChromiumBridgeTest, DoesNotFollowARedirect) {
  CannedHttpServer endpoint, elsewhere;
  elsewhere.Answer(PageList("http://elsewhere.test/", "elsewhere"));
  endpoint.Answer(
      PageList("http://moved.test/", "moved"), 302,
      "Location: http://127.0.0.1:" + std::to_string(elsewhere.Port()) + "/json/list\r\n");
  auto bridge = StartBridgeOn(endpoint);
  EXPECT_EQ(client_.Query(), std::nullopt);
  EXPECT_EQ(client_.LastError(), DMLERR_NOTPROCESSED);
  EXPECT_TRUE(elsewhere.Requests().empty());
}

// An endpoint that takes the connection and never answers: the bridge gives
// up on its own and refuses, long before the client's 10 s are over, and
// answers again once the endpoint does.
TEST_F(ChromiumBridgeTest, AnEndpointThatNeverAnswersIsRefusedWithinTheBridgesTimeOut) {
  CannedHttpServer endpoint;
  endpoint.NeverAnswer();
  auto bridge = StartBridgeOn(endpoint);
  EXPECT_EQ(client_.Query(kMostRecentWindow, CF_TEXT, 8000), std::nullopt);
  EXPECT_EQ(client_.LastError(), DMLERR_NOTPROCESSED) << "not a refusal: the client timed out";
  EXPECT_EQ(endpoint.Requests().size(), 1u);

  endpoint.Answer(PageList("http://back.test/", "back"));
  EXPECT_EQ(client_.Query(), R"("http://back.test/","back")");
}

TEST_F(ChromiumBridgeTest, AnEndpointThatRefusesTheConnectionIsRefused) {
  auto bridge = StartBridge({"--port", std::to_string(ClosedPort())});
  EXPECT_EQ(client_.Query(), std::nullopt);
  EXPECT_EQ(client_.LastError(), DMLERR_NOTPROCESSED);
}

// The bridge knows only the most recently active window, in text.
TEST_F(ChromiumBridgeTest, AnswersOnlyItsTopicTheMostRecentWindowAndText) {
  CannedHttpServer endpoint;
  endpoint.Answer(PageList("http://w.test/", "w"));
  auto bridge = StartBridgeOn(endpoint);

  DdeConvHandle other_topic = client_.Connect("WWW_Activate");
  EXPECT_EQ(other_topic, nullptr);
  DdeConvHandle any_case = client_.Connect("www_getwindowinfo");
  EXPECT_NE(any_case, nullptr);
  if (any_case != nullptr) DdeDisconnect(any_case);

  EXPECT_EQ(client_.Query("0xffffffff"), R"("http://w.test/","w")");
  EXPECT_EQ(client_.Query("1"), std::nullopt);
  EXPECT_EQ(client_.LastError(), DMLERR_NOTPROCESSED);
  constexpr unsigned kUnicodeText = 13;
  EXPECT_EQ(client_.Query(kMostRecentWindow, kUnicodeText), std::nullopt);
  EXPECT_EQ(client_.LastError(), DMLERR_NOTPROCESSED);
}

// ---------------------------------------------------------------------------
// Finding the browser's port.

TEST_F(ChromiumBridgeTest, ReadsThePortFromTheProfileGivenByOptionOrVariable) {
  CannedHttpServer endpoint;
  endpoint.Answer(PageList("http://profile.test/", "profile"));
  std::string profile = files_.Path("profile");
  WritePortFile(profile, std::to_string(endpoint.Port()) + "\n");

  struct Way {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::optional<std::string>> environment;
  };
  const Way ways[] = {
      {"--profile", {"--profile", profile}, {{"KORVALIN_CHROMIUM_PROFILE", std::nullopt}}},
      {"the variable", {}, {{"KORVALIN_CHROMIUM_PROFILE", profile}}},
      {"--profile before the variable",
       {"--profile", profile},
       {{"KORVALIN_CHROMIUM_PROFILE", files_.Path("nowhere")}}},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    auto bridge = StartBridge(way.args, way.environment);
    EXPECT_EQ(client_.Query(), R"("http://profile.test/","profile")");
    EXPECT_TRUE(ExitedWith(bridge->Stop(), 0));
  }
}

TEST_F(ChromiumBridgeTest, RefusesWhenThePortFileNamesNoPortAndReadsItAnewForEachRequest) {
  CannedHttpServer endpoint;
  endpoint.Answer(PageList("http://port.test/", "port"));
  std::string port = std::to_string(endpoint.Port());
  std::string profile = files_.Path("profile");
  std::filesystem::create_directories(profile);
  auto bridge = StartBridge({"--profile", profile});

  EXPECT_EQ(client_.Query(), std::nullopt) << "no port file yet";
  struct PortFile {
    std::string first_line;
    std::string rest;
    bool answered;
  };
  const PortFile files[] = {
      {"", "", false},
      {"\n", "", false},
      {"abc", "\n", false},
      {"0", "\n", false},
      {"65536", "\n", false},
      {"123456", "\n", false},
      {"-1", "\n", false},
      {" " + port, "\n", false},
      {port + "x", "\n", false},
      {port + "\r", "\n", false},
      {port, "", true},
      {port, "\n/devtools/browser/0c7a\n", true},
      // A number as every tool reads one: leading zeros are taken.
      {"00" + port, "\n", true},
  };
  for (const PortFile& file : files) {
    SCOPED_TRACE("first line " + testing::PrintToString(file.first_line));
    WritePortFile(profile, file.first_line, file.rest);
    std::optional<std::string> reply = client_.Query();
    EXPECT_EQ(reply.has_value(), file.answered);
  }
}

// Without --profile and the variable: the usual profiles under ~/.config,
// the port file written last winning, unless its browser has ended since
// (browsers leave the file behind).
TEST_F(ChromiumBridgeTest, TheMostRecentlyStartedOfTheUsualBrowsersWins) {
  CannedHttpServer chromium, chrome;
  chromium.Answer(PageList("http://chromium.test/", "chromium"));
  chrome.Answer(PageList("http://chrome.test/", "chrome"));
  std::string config = files_.Path("home") + "/.config";
  WritePortFile(config + "/chromium", std::to_string(chromium.Port()) + "\n");
  WritePortFile(config + "/google-chrome", std::to_string(chrome.Port()) + "\n");
  WritePortFile(config + "/microsoft-edge", "not a port\n");
  WritePortFile(config + "/google-chrome-beta", std::to_string(ClosedPort()) + "\n");
  AgePortFile(config + "/chromium", 100);
  AgePortFile(config + "/google-chrome", 50);
  AgePortFile(config + "/microsoft-edge", 0);
  AgePortFile(config + "/google-chrome-beta", 0);

  auto bridge = StartBridge({}, {{"HOME", files_.Path("home")},
                                 {"XDG_CONFIG_HOME", std::nullopt},
                                 {"KORVALIN_CHROMIUM_PROFILE", std::nullopt}});
  EXPECT_EQ(client_.Query(), R"("http://chrome.test/","chrome")");
  AgePortFile(config + "/chromium", 10);
  EXPECT_EQ(client_.Query(), R"("http://chromium.test/","chromium")");
}

// A browser's port file outlives it. Another user who binds that port then
// (here: the newest file's, of a browser that has ended) must not be asked:
// the bridge goes on to the next browser of its own user, or refuses.
class EndpointUsers : public ChromiumBridgeTest, public ::testing::WithParamInterface<uid_t> {
 protected:
  bool Foreign() const { return GetParam() != geteuid(); }
};

TEST_P(EndpointUsers, OnlyAnEndpointOfOurOwnUserIsAsked) {
  if (Foreign() && geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  EndpointOfUser stale_port(GetParam(), PageList("http://squatter.test/", "squatter"));
  ASSERT_NE(stale_port.Port(), 0u);
  CannedHttpServer own;
  own.Answer(PageList("http://own.test/", "own"));
  std::string config = files_.Path("home") + "/.config";
  WritePortFile(config + "/chromium", std::to_string(stale_port.Port()) + "\n");
  WritePortFile(config + "/google-chrome", std::to_string(own.Port()) + "\n");
  AgePortFile(config + "/google-chrome", 100);
  auto bridge = StartBridge({}, {{"HOME", files_.Path("home")},
                                 {"XDG_CONFIG_HOME", std::nullopt},
                                 {"KORVALIN_CHROMIUM_PROFILE", std::nullopt}});

  EXPECT_EQ(client_.Query(),
            Foreign() ? R"("http://own.test/","own")" : R"("http://squatter.test/","squatter")");
  EXPECT_EQ(stale_port.Requests(), Foreign() ? 0 : 1);

  // With no other browser, and with the port given outright, it refuses.
  std::filesystem::remove(config + "/google-chrome/DevToolsActivePort");
  std::optional<std::string> alone = client_.Query();
  EXPECT_TRUE(ExitedWith(bridge->Stop(), 0));
  auto by_port = StartBridge({"--port", std::to_string(stale_port.Port())});
  std::optional<std::string> given = client_.Query();
  if (Foreign()) {
    EXPECT_EQ(alone, std::nullopt);
    EXPECT_EQ(given, std::nullopt);
    EXPECT_EQ(client_.LastError(), DMLERR_NOTPROCESSED);
    EXPECT_EQ(stale_port.Requests(), 0);
  } else {
    EXPECT_EQ(alone, R"("http://squatter.test/","squatter")");
    EXPECT_EQ(given, alone);
  }
}

INSTANTIATE_TEST_SUITE_P(OursAndNobody, EndpointUsers, ::testing::Values(geteuid(), kNobody),
                         [](const auto& info) {
                           return info.param == kNobody ? std::string("Nobody")
                                                        : std::string("SameUser");
                         });

TEST_F(ChromiumBridgeTest, TheUsualProfilesLieUnderXdgConfigHomeWhenItIsSet) {
  CannedHttpServer brave, ignored;
  brave.Answer(PageList("http://brave.test/", "brave"));
  ignored.Answer(PageList("http://ignored.test/", "ignored"));
  WritePortFile(files_.Path("xdg") + "/BraveSoftware/Brave-Browser",
                std::to_string(brave.Port()) + "\n");
  WritePortFile(files_.Path("home") + "/.config/chromium", std::to_string(ignored.Port()) + "\n");

  auto bridge = StartBridge({}, {{"HOME", files_.Path("home")},
                                 {"XDG_CONFIG_HOME", files_.Path("xdg")},
                                 {"KORVALIN_CHROMIUM_PROFILE", std::nullopt}});
  EXPECT_EQ(client_.Query(), R"("http://brave.test/","brave")");
  EXPECT_TRUE(ignored.Requests().empty());
}

// ---------------------------------------------------------------------------
// Command line and life.

TEST_F(ChromiumBridgeTest, HelpNamesEveryOptionAndVariable) {
  BridgeProcess help({"--help"});
  EXPECT_TRUE(ExitedWith(help.WaitExit(10), 0));
  for (const char* word : {"--profile", "--port", "--idle-exit", "KORVALIN_CHROMIUM_PROFILE",
                           "KORVALIN_CHROMIUM_IDLE_EXIT", "DevToolsActivePort",
                           "--remote-debugging-port", "browsers.txt"})
    EXPECT_NE(help.StandardOutput().find(word), std::string::npos) << word;
}

TEST_F(ChromiumBridgeTest, RefusesABadCommandLineInOneLine) {
  struct Bad {
    std::vector<std::string> args;
    std::map<std::string, std::optional<std::string>> environment;
  };
  const std::vector<Bad> bad = {
      {{"--port"}, {}},
      {{"--port", "0"}, {}},
      {{"--port", "65536"}, {}},
      {{"--port", "80x"}, {}},
      {{"--port", "-80"}, {}},
      {{"--port", " 80"}, {}},
      {{"--port", "+80"}, {}},
      {{"--profile"}, {}},
      {{"--profile", ""}, {}},
      {{"--profile", "/tmp", "--port", "80"}, {}},
      {{"--idle-exit", "0"}, {}},
      {{"--idle-exit", "soon"}, {}},
      {{}, {{"KORVALIN_CHROMIUM_IDLE_EXIT", "soon"}}},
      {{"WWW_Activate"}, {}},
      {{"--colour"}, {}},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(testing::PrintToString(b.args));
    BridgeProcess bridge(b.args, b.environment);
    EXPECT_TRUE(ExitedWith(bridge.WaitExit(10), 2));
    std::string errors = bridge.StandardError();
    EXPECT_EQ(errors.rfind("korvalin-chromium: ", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  }
  EXPECT_FALSE(client_.Answers());
}

// A second bridge leaves at once and quietly; once the first has ended, a
// new one can run.
TEST_F(ChromiumBridgeTest, OnlyOneBridgeRunsPerUser) {
  CannedHttpServer endpoint;
  endpoint.Answer(PageList("http://one.test/", "one"));
  std::vector<std::string> args = {"WWW_GetWindowInfo", "--port", std::to_string(endpoint.Port())};
  auto first = StartBridge(args);

  BridgeProcess second(args);
  EXPECT_TRUE(ExitedWith(second.WaitExit(5), 0));
  EXPECT_EQ(second.StandardOutput(), "");
  EXPECT_EQ(second.StandardError(), "");
  EXPECT_EQ(client_.Query(), R"("http://one.test/","one")");
  EXPECT_EQ(dde::InstanceSockets(runtime_.Rendezvous()).size(), 1u);

  EXPECT_TRUE(ExitedWith(first->Stop(), 0));
  EXPECT_FALSE(client_.Answers());
  auto third = StartBridge(args);
  EXPECT_EQ(client_.Query(), R"("http://one.test/","one")");
}

// Requests keep it alive; without them it ends by itself and takes its
// socket with it.
TEST_F(ChromiumBridgeTest, EndsByItselfWhenNoRequestHasComeForTheIdleTime) {
  CannedHttpServer endpoint;
  endpoint.Answer(PageList("http://idle.test/", "idle"));
  auto bridge = StartBridge({"--port", std::to_string(endpoint.Port()), "--idle-exit", "1"});
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(client_.Query(), R"("http://idle.test/","idle")");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  EXPECT_EQ(bridge->WaitExit(0), std::nullopt) << "ended although requests came";
  EXPECT_TRUE(ExitedWith(bridge->WaitExit(10), 0));
  EXPECT_FALSE(client_.Answers());
  EXPECT_TRUE(dde::InstanceSockets(runtime_.Rendezvous()).empty());

  // The same, set through the environment, as for a bridge Korvalin starts.
  BridgeProcess quiet({"--port", std::to_string(endpoint.Port())},
                      {{"KORVALIN_CHROMIUM_IDLE_EXIT", "1"}});
  EXPECT_TRUE(ExitedWith(quiet.WaitExit(10), 0));
}

// The page query's start attempt runs "korvalin-chromium WWW_GetWindowInfo"
// from PATH when nothing answers; the bridge it starts answers the queries
// that follow and ends by itself when they stop.
TEST_F(ChromiumBridgeTest, TheStartAttemptOfThePageQueryStartsTheBridge) {
  CannedHttpServer endpoint;
  endpoint.Answer(PageList("http://started.test/", "started"));
  std::string profile = files_.Path("profile");
  WritePortFile(profile, std::to_string(endpoint.Port()) + "\n");
  std::string bin = files_.Path("bin");
  std::filesystem::create_directories(bin);
  std::filesystem::create_symlink(BRIDGE_PATH, bin + "/" + kBridgeService);
  PathPrefix path(bin);
  ScopedVariable profile_variable("KORVALIN_CHROMIUM_PROFILE", profile);
  ScopedVariable idle_variable("KORVALIN_CHROMIUM_IDLE_EXIT", "2");

  auto query = [] {
    TDdeClientConv conv(nullptr);
    conv.SetLink(kBridgeService, kBridgeTopic);
    std::unique_ptr<char[]> reply = conv.RequestData(kMostRecentWindow);
    return reply ? std::optional<std::string>(reply.get()) : std::nullopt;
  };
  std::optional<std::string> reply;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!reply && std::chrono::steady_clock::now() < deadline) {
    reply = query();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(reply, R"("http://started.test/","started")");
  EXPECT_EQ(query(), reply);
  ASSERT_TRUE(WaitUntilChildrenEnded(15)) << "the bridge did not end by itself";
  EXPECT_FALSE(client_.Answers());
}

// The process that starts a bridge ends; the bridge, now an orphan that this
// process adopts, ends with it when the page query's start attempt started
// it (the next Korvalin may run with other settings), and goes on when it
// was started by hand. The idle exit is far off: it cannot be what ends it.
struct StarterCase {
  const char* what;
  const char* command_line;
  bool ends_with_starter;
};

class StarterEnds : public ChromiumBridgeTest, public ::testing::WithParamInterface<StarterCase> {
 protected:
  // Orphans of our descendants become our children while it lasts.
  void SetUp() override { ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
  void TearDown() override {
    if (bridge_ > 0) {
      kill(bridge_, SIGKILL);
      waitpid(bridge_, nullptr, 0);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  // The children, running or ended, that are not in `before`.
  static std::vector<pid_t> NewChildren(const std::vector<ChildState>& before) {
    std::vector<pid_t> found;
    for (const ChildState& child : Children())
      if (std::none_of(before.begin(), before.end(),
                       [&](const ChildState& b) { return b.pid == child.pid; }))
        found.push_back(child.pid);
    return found;
  }

  pid_t bridge_ = -1;  // adopted, not yet reaped
};

TEST_P(StarterEnds, TheBridgeEndsWithTheProcessThatStartedItFromThePageQuery) {
  std::string bin = files_.Path("bin");
  std::filesystem::create_directories(bin);
  std::filesystem::create_symlink(BRIDGE_PATH, bin + "/" + kBridgeService);
  PathPrefix path(bin);
  ScopedVariable profile_variable("KORVALIN_CHROMIUM_PROFILE", files_.Path("no-browser"));
  ScopedVariable idle_variable("KORVALIN_CHROMIUM_IDLE_EXIT", "3600");

  // The starter: starts the bridge as a start attempt does, waits until it
  // answers, and ends.
  std::vector<ChildState> before = Children();
  pid_t starter = fork();
  if (starter == 0) {
    if (WinExec(GetParam().command_line, SW_SHOWMINNOACTIVE) != kExecStarted) _exit(1);
    PageQueryClient client;
    _exit(client.WaitUntilAnswering() ? 0 : 2);
  }
  ASSERT_GT(starter, 0);
  int status = 0;
  ASSERT_EQ(waitpid(starter, &status, 0), starter);
  ASSERT_TRUE(ExitedWith(status, 0)) << "the starter could not start the bridge";
  std::vector<pid_t> adopted = NewChildren(before);
  ASSERT_EQ(adopted.size(), 1u) << "the bridge is not our orphan";
  bridge_ = adopted[0];

  // Long enough for many looks at the starter; one that ends waits no longer
  // than it takes to end.
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::seconds(GetParam().ends_with_starter ? 10 : 2);
  pid_t ended = 0;
  while (ended == 0 && std::chrono::steady_clock::now() < deadline) {
    ended = waitpid(bridge_, &status, WNOHANG);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == bridge_) bridge_ = -1;
  if (GetParam().ends_with_starter) {
    ASSERT_EQ(ended, adopted[0]) << "the bridge outlived its starter";
    EXPECT_TRUE(ExitedWith(status, 0));
    EXPECT_FALSE(client_.Answers());
    EXPECT_TRUE(dde::InstanceSockets(runtime_.Rendezvous()).empty());
  } else {
    EXPECT_EQ(ended, 0) << "the bridge started by hand ended";
    EXPECT_TRUE(client_.Answers());
  }
}

INSTANTIATE_TEST_SUITE_P(Starters, StarterEnds,
                         ::testing::Values(StarterCase{"PageQuery",
                                                       "korvalin-chromium WWW_GetWindowInfo", true},
                                           StarterCase{"ByHand", "korvalin-chromium", false}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
