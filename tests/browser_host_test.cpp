// korvalin-browser-host as a program: the test plays the browser on its
// stdin and asks it the page query over the local DDE, as Korvalin does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "native_frame.h"
#include "other_user.h"
#include "page_query_client.h"
#include "runtime_dir.h"
#include "temp_dir.h"

namespace {

constexpr const char* kFirefox = "Korvalin.Firefox";
constexpr const char* kChromium = "Korvalin.Chromium";
const std::vector<std::string> kFirefoxArgs = {
    "/home/u/.mozilla/native-messaging-hosts/korvalin.browser_host.json",
    "page-watch@korvalin.invalid"};
const std::vector<std::string> kChromiumArgs = {
    "chrome-extension://mjnnghkcflnidaciebebciknmdcjcjbl/"};

std::string Report(const std::string& url, const std::string& title) {
  return NativeFrame(R"({"url":")" + url + R"(","title":")" + title + R"("})");
}

class HostProcess : public ChildProcess {
 public:
  explicit HostProcess(std::vector<std::string> args, Stdin stdin_from = Stdin::kPipe,
                       Output output = Output::kFiles, EnvironmentChanges environment = {})
      : ChildProcess(BROWSER_HOST_PATH, std::move(args),
                     {std::move(environment), stdin_from, output}) {}
};

class BrowserHostTest : public ::testing::Test {
 protected:
  // Starts a host as `args` say a browser does and waits until it serves.
  std::unique_ptr<HostProcess> Start(const std::vector<std::string>& args,
                                     const std::string& service,
                                     ChildProcess::Stdin stdin_from = ChildProcess::Stdin::kPipe,
                                     EnvironmentChanges environment = {}) {
    auto host = std::make_unique<HostProcess>(args, stdin_from, ChildProcess::Output::kFiles,
                                              std::move(environment));
    EXPECT_TRUE(host->Started());
    PageQueryClient client(service);
    EXPECT_TRUE(client.WaitUntilAnswering()) << host->StandardError();
    return host;
  }

  // Asks until the reply is `expected` (a page report takes a moment to
  // reach the server's side) and gives the last reply.
  std::optional<std::string> QueryUntil(const std::string& service,
                                        const std::optional<std::string>& expected,
                                        const std::string& item = kMostRecentWindow) {
    PageQueryClient client(service);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      std::optional<std::string> reply = client.Query(item);
      if (reply == expected || std::chrono::steady_clock::now() > deadline) return reply;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Nothing of any server is left in the rendezvous directory.
  bool RendezvousEmpty() const {
    if (!std::filesystem::exists(runtime_.Rendezvous())) return true;
    return std::filesystem::is_empty(runtime_.Rendezvous());
  }

  PrivateRuntimeDir runtime_;
};

TEST_F(BrowserHostTest, RefusesTheQueryUntilTheBrowserReportsAPage) {
  auto host = Start(kChromiumArgs, kChromium);
  PageQueryClient client(kChromium);
  EXPECT_EQ(client.Query(), std::nullopt);
  EXPECT_EQ(client.LastError(), DMLERR_NOTPROCESSED);
}

TEST_F(BrowserHostTest, AnswersWithTheLatestPageInTheShapeBrowsersGave) {
  auto host = Start(kChromiumArgs, kChromium);
  ASSERT_TRUE(host->WriteStdin(Report("http://10.0.0.1/start", "Start \\\"page\\\"")));
  EXPECT_EQ(QueryUntil(kChromium, "\"http://10.0.0.1/start\",\"Start \\\"page\\\"\""),
            "\"http://10.0.0.1/start\",\"Start \\\"page\\\"\"");
  // Cyrillic in code page 1251, CJK as "?".
  ASSERT_TRUE(host->WriteStdin(Report("http://10.0.0.2/", "Привет 中文")));
  EXPECT_EQ(QueryUntil(kChromium, "\"http://10.0.0.2/\",\"\xCF\xF0\xE8\xE2\xE5\xF2 ??\""),
            "\"http://10.0.0.2/\",\"\xCF\xF0\xE8\xE2\xE5\xF2 ??\"");
  // The browser's last window closed: no page.
  ASSERT_TRUE(host->WriteStdin(NativeFrame(R"({"url":""})")));
  EXPECT_EQ(QueryUntil(kChromium, std::nullopt), std::nullopt);
  // The host writes nothing back to the browser.
  host->CloseStdin();
  host->WaitExit(10);
  EXPECT_EQ(host->StandardOutput(), "");
}

TEST_F(BrowserHostTest, ASplitFrameCountsOnceWhole) {
  auto host = Start(kFirefoxArgs, kFirefox);
  const std::string frame = Report("http://10.0.0.3/", "split");
  ASSERT_TRUE(host->WriteStdin(frame.substr(0, 3)));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  PageQueryClient client(kFirefox);
  EXPECT_EQ(client.Query(), std::nullopt);
  ASSERT_TRUE(host->WriteStdin(frame.substr(3)));
  EXPECT_EQ(QueryUntil(kFirefox, "\"http://10.0.0.3/\",\"split\""),
            "\"http://10.0.0.3/\",\"split\"");
}

TEST_F(BrowserHostTest, AMessageThatIsNoReportClearsThePageAndTheHostGoesOn) {
  auto host = Start(kFirefoxArgs, kFirefox);
  ASSERT_TRUE(host->WriteStdin(Report("http://10.0.0.4/", "a")));
  ASSERT_EQ(QueryUntil(kFirefox, "\"http://10.0.0.4/\",\"a\""), "\"http://10.0.0.4/\",\"a\"");
  ASSERT_TRUE(host->WriteStdin(NativeFrame(R"({"url":42})")));
  EXPECT_EQ(QueryUntil(kFirefox, std::nullopt), std::nullopt);
  ASSERT_TRUE(host->WriteStdin(Report("http://10.0.0.5/", "b")));
  EXPECT_EQ(QueryUntil(kFirefox, "\"http://10.0.0.5/\",\"b\""), "\"http://10.0.0.5/\",\"b\"");
}

// A page can make a report longer than the host holds (a long address or
// title): the host skips it, refuses until the next, and is still there.
TEST_F(BrowserHostTest, AnOversizedReportClearsThePageAndTheHostGoesOn) {
  auto host = Start(kChromiumArgs, kChromium);
  ASSERT_TRUE(host->WriteStdin(Report("http://10.0.0.4/", "a")));
  ASSERT_EQ(QueryUntil(kChromium, "\"http://10.0.0.4/\",\"a\""), "\"http://10.0.0.4/\",\"a\"");
  ASSERT_TRUE(host->WriteStdin(Report("http://10.0.0.4/#" + std::string(1200000, 'a'), "a")));
  EXPECT_EQ(QueryUntil(kChromium, std::nullopt), std::nullopt);
  ASSERT_TRUE(host->WriteStdin(Report("http://10.0.0.5/", "b")));
  EXPECT_EQ(QueryUntil(kChromium, "\"http://10.0.0.5/\",\"b\""), "\"http://10.0.0.5/\",\"b\"");
  EXPECT_EQ(host->WaitExit(0), std::nullopt) << host->StandardError();
}

// Started with a non-blocking stdin, the host waits for the browser's first
// report instead of taking "nothing yet" for an error.
TEST_F(BrowserHostTest, ANonBlockingStdinIsWaitedFor) {
  auto host = Start(kFirefoxArgs, kFirefox, ChildProcess::Stdin::kNonBlockingPipe);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(host->WaitExit(0), std::nullopt) << host->StandardError();
  ASSERT_TRUE(host->WriteStdin(Report("http://10.0.0.6/", "c")));
  EXPECT_EQ(QueryUntil(kFirefox, "\"http://10.0.0.6/\",\"c\""), "\"http://10.0.0.6/\",\"c\"");
  host->CloseStdin();
  EXPECT_EQ(host->WaitExit(10), 0) << host->StandardError();
}

TEST_F(BrowserHostTest, TheHttpsOptionGivesTheAddressAsHttp) {
  auto host = Start(kChromiumArgs, kChromium);
  ASSERT_TRUE(host->WriteStdin(NativeFrame(R"({"url":"https://h.test/p","title":"t"})")));
  EXPECT_EQ(QueryUntil(kChromium, "\"https://h.test/p\",\"t\""), "\"https://h.test/p\",\"t\"");
  ASSERT_TRUE(host->WriteStdin(
      NativeFrame(R"({"url":"https://h.test/p","title":"t","httpsAsHttp":true})")));
  EXPECT_EQ(QueryUntil(kChromium, "\"http://h.test/p\",\"t\""), "\"http://h.test/p\",\"t\"");
}

// The environment of a browser on no desktop whose proxy settings name
// nothing, whatever this machine holds, with `proxy` as http_proxy.
EnvironmentChanges BrowserEnvironment(const TempDir& home, std::optional<std::string> proxy) {
  EnvironmentChanges environment;
  for (const char* name :
       {"auto_proxy", "all_proxy", "http_proxy", "https_proxy", "ftp_proxy", "AUTO_PROXY",
        "ALL_PROXY", "HTTP_PROXY", "HTTPS_PROXY", "FTP_PROXY", "SOCKS_SERVER", "socks_server",
        "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"})
    environment[name] = std::nullopt;
  environment["http_proxy"] = std::move(proxy);
  // No gsettings, no kioslaverc.
  environment["PATH"] = home.Path("bin");
  environment["HOME"] = home.Path();
  environment["XDG_CONFIG_HOME"] = home.Path();
  return environment;
}

// Chromium under its "system" proxy setting: the browser's own IPv4 address
// becomes the page's host, unless the environment the browser gave the host
// names a proxy; the second item tells which and why.
TEST_F(BrowserHostTest, GivesTheBrowsersAddressUnlessItsEnvironmentNamesAProxy) {
  const std::string report = NativeFrame(
      R"({"url":"http://h.test:8080/p","title":"t","connection":{"id":"7","ip":"10.1.2.3","fromCache":false,"proxySetting":"system"}})");
  struct Case {
    std::optional<std::string> proxy;
    std::string reply;
    std::string address_start;
    std::string why;
  };
  const Case cases[] = {
      {std::nullopt, "\"http://10.1.2.3/p\",\"t\"",
       "source=browser\nreason=none\nhost=h.test\nbrowser-address=10.1.2.3\naddress=10.1.2.3\n",
       "why=the browser reached the server at 10.1.2.3 itself, over IPv4\n"},
      {"http://127.0.0.30:3128", "\"http://h.test/p\",\"t\"",
       "source=lookup\nreason=proxy\nhost=h.test\nbrowser-address=10.1.2.3\naddress=\n",
       "why=the browser follows the system's proxy settings, and the browser's environment sets "
       "http_proxy\n"},
  };
  for (const Case& c : cases) {
    TempDir home;
    auto host = Start(kChromiumArgs, kChromium, ChildProcess::Stdin::kPipe,
                      BrowserEnvironment(home, c.proxy));
    ASSERT_TRUE(host->WriteStdin(report));
    EXPECT_EQ(QueryUntil(kChromium, c.reply), c.reply) << host->StandardError();
    const std::string address = c.address_start + c.why + "reply=" + c.reply;
    EXPECT_EQ(QueryUntil(kChromium, address, "Korvalin.PageAddress"), address);
    host->CloseStdin();
    EXPECT_EQ(host->WaitExit(10), 0) << host->StandardError();
  }
}

TEST_F(BrowserHostTest, AnswersOnlyItsTopicTheMostRecentWindowAndText) {
  auto host = Start(kChromiumArgs, kChromium);
  ASSERT_TRUE(host->WriteStdin(Report("http://10.0.0.6/", "t")));
  ASSERT_EQ(QueryUntil(kChromium, "\"http://10.0.0.6/\",\"t\""), "\"http://10.0.0.6/\",\"t\"");
  PageQueryClient client(kChromium);
  EXPECT_EQ(client.Connect("WWW_OpenURL"), nullptr);
  EXPECT_EQ(client.Query("0x00000001"), std::nullopt);
  EXPECT_EQ(client.Query(kMostRecentWindow, /*CF_UNICODETEXT*/ 13), std::nullopt);
  EXPECT_EQ(client.Query("Korvalin.PageAddress", /*CF_UNICODETEXT*/ 13), std::nullopt);
  // Names compare as DDE names do, letters in any case.
  DdeConvHandle conv = client.Connect("www_getwindowinfo");
  EXPECT_NE(conv, nullptr);
  if (conv != nullptr) DdeDisconnect(conv);
}

struct FamilyCase {
  const char* what;
  std::vector<std::string> args;
  const char* offered;
  const char* not_offered;
};

TEST_F(BrowserHostTest, OffersTheNameOfTheFamilyThatStartedIt) {
  const FamilyCase cases[] = {
      {"Firefox", kFirefoxArgs, kFirefox, kChromium},
      {"Chromium", kChromiumArgs, kChromium, kFirefox},
      {"Chrome on Windows' command line",
       {kChromiumArgs[0], "--parent-window=77"},
       kChromium,
       kFirefox},
  };
  for (const FamilyCase& c : cases) {
    auto host = Start(c.args, c.offered);
    ASSERT_TRUE(host->WriteStdin(Report("http://10.0.0.7/", c.what)));
    EXPECT_EQ(QueryUntil(c.offered, "\"http://10.0.0.7/\",\"" + std::string(c.what) + "\""),
              "\"http://10.0.0.7/\",\"" + std::string(c.what) + "\"");
    PageQueryClient other(c.not_offered);
    EXPECT_FALSE(other.Answers()) << c.what;
    host->CloseStdin();
    EXPECT_TRUE(ExitedWith(host->WaitExit(10), 0)) << c.what;
  }
}

TEST_F(BrowserHostTest, StartedByNoKnownBrowserItSaysSoAndOffersNothing) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"WWW_GetWindowInfo"}, {"--port", "9222"}}) {
    HostProcess host(args);
    EXPECT_TRUE(ExitedWith(host.WaitExit(10), 2));
    // The one refusal every tool gives, in one line.
    EXPECT_EQ(host.StandardError(),
              "korvalin-browser-host: started by no browser it knows "
              "(try korvalin-browser-host --help)\n");
    EXPECT_TRUE(RendezvousEmpty());
  }
}

// A rendezvous directory another user made first: the host cannot offer its
// name, and says where and whose the directory is.
TEST_F(BrowserHostTest, ARefusedDirectoryIsNamedWithItsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "making a directory of another user needs root";
  ASSERT_EQ(mkdir(runtime_.Rendezvous().c_str(), 0700), 0);
  ASSERT_EQ(chown(runtime_.Rendezvous().c_str(), kNobody, kNobody), 0);
  HostProcess host(kChromiumArgs);
  EXPECT_TRUE(ExitedWith(host.WaitExit(10), 1));
  EXPECT_NE(
      host.StandardError().find("cannot offer the service \"Korvalin.Chromium\": " +
                                runtime_.Rendezvous() + " is a directory of uid 65534 (nobody)"),
      std::string::npos)
      << host.StandardError();
}

// A host that cannot serve says why, and leaves nothing behind.
TEST_F(BrowserHostTest, AHostThatCannotServeSaysWhy) {
  // A runtime folder whose path leaves no room for a socket's name.
  const std::string deep = runtime_.Path() + "/" + std::string(90, 'd');
  ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  const struct {
    const char* what;
    ChildProcess::Stdin stdin_from;
    EnvironmentChanges environment;
    const char* says;
  } cases[] = {
      {"stdin closed", ChildProcess::Stdin::kClosed, {}, ": standard input is closed: "},
      {"a runtime folder too deep",
       ChildProcess::Stdin::kPipe,
       {{"XDG_RUNTIME_DIR", deep}},
       "/dde is a path of "},
  };
  for (const auto& c : cases) {
    HostProcess host(kChromiumArgs, c.stdin_from, ChildProcess::Output::kFiles, c.environment);
    EXPECT_TRUE(ExitedWith(host.WaitExit(10), 1)) << c.what;
    EXPECT_NE(host.StandardError().find(c.says), std::string::npos)
        << c.what << ": " << host.StandardError();
    EXPECT_TRUE(RendezvousEmpty()) << c.what;
  }
}

// The reader of the host's messages has gone (its stderr a pipe nobody
// reads): a message is lost, and the host goes on serving, then ends as
// it should, taking its name with it.
TEST_F(BrowserHostTest, AHostWhoseMessagesNobodyReadsGoesOn) {
  HostProcess host(kChromiumArgs, ChildProcess::Stdin::kPipe, ChildProcess::Output::kClosedPipe);
  PageQueryClient client(kChromium);
  ASSERT_TRUE(client.WaitUntilAnswering());
  // No page report: the host tells so on stderr.
  ASSERT_TRUE(host.WriteStdin(NativeFrame(R"({"url":42})")));
  ASSERT_TRUE(host.WriteStdin(Report("http://10.0.0.30/", "t")));
  EXPECT_EQ(QueryUntil(kChromium, "\"http://10.0.0.30/\",\"t\""), "\"http://10.0.0.30/\",\"t\"");
  host.CloseStdin();
  EXPECT_TRUE(ExitedWith(host.WaitExit(10), 0));
  EXPECT_TRUE(RendezvousEmpty());
}

TEST_F(BrowserHostTest, HelpGoesToStdout) {
  HostProcess host({"--help"});
  EXPECT_TRUE(ExitedWith(host.WaitExit(10), 0));
  EXPECT_EQ(host.StandardOutput().rfind("usage: korvalin-browser-host", 0), 0u);
}

// How the host ends: stdin closed (the browser ended or let it go), a stop
// signal. Each time its name goes with it.
struct EndCase {
  const char* what;
  std::string before_end;  // written to stdin, then stdin closed unless signalled
  bool signal;
  int exit_code;
  const char* says;  // on stderr
};

TEST_F(BrowserHostTest, EndsTakingItsNameWithIt) {
  const EndCase cases[] = {
      {"stdin closed", Report("http://10.0.0.8/", "t"), false, 0, ""},
      {"stdin closed inside a frame", Report("http://10.0.0.8/", "t").substr(0, 9), false, 0, ""},
      {"SIGTERM while reading stdin", Report("http://10.0.0.8/", "t"), true, 0, ""},
  };
  for (const EndCase& c : cases) {
    auto host = Start(kChromiumArgs, kChromium);
    ASSERT_TRUE(host->WriteStdin(c.before_end)) << c.what;
    if (c.signal) {
      kill(host->Pid(), SIGTERM);
    } else if (c.exit_code == 0) {
      host->CloseStdin();
    }
    std::optional<int> status = host->WaitExit(10);
    EXPECT_TRUE(ExitedWith(status, c.exit_code)) << c.what;
    EXPECT_NE(host->StandardError().find(c.says), std::string::npos) << c.what;
    EXPECT_TRUE(RendezvousEmpty()) << c.what;
    PageQueryClient client(kChromium);
    EXPECT_FALSE(client.Answers()) << c.what;
    EXPECT_EQ(client.Query(), std::nullopt);
    EXPECT_EQ(client.LastError(), DMLERR_NO_CONV_ESTABLISHED) << c.what;
  }
}

// Two browsers of one family each start a host under the same name: the
// client talks to the older, until it ends.
TEST_F(BrowserHostTest, OfTwoHostsOfOneFamilyTheOlderAnswersUntilItEnds) {
  auto older = Start(kChromiumArgs, kChromium);
  ASSERT_TRUE(older->WriteStdin(Report("http://10.0.0.9/", "older")));
  ASSERT_EQ(QueryUntil(kChromium, "\"http://10.0.0.9/\",\"older\""),
            "\"http://10.0.0.9/\",\"older\"");
  // Socket ages are told apart by modification time.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  HostProcess newer(kChromiumArgs);
  ASSERT_TRUE(newer.WriteStdin(Report("http://10.0.0.10/", "newer")));
  // The newer one is serving once its socket and names file are in place.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::distance(std::filesystem::directory_iterator(runtime_.Rendezvous()),
                       std::filesystem::directory_iterator()) < 4 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  PageQueryClient client(kChromium);
  EXPECT_EQ(client.Query(), "\"http://10.0.0.9/\",\"older\"");
  older->CloseStdin();
  EXPECT_TRUE(ExitedWith(older->WaitExit(10), 0));
  EXPECT_EQ(QueryUntil(kChromium, "\"http://10.0.0.10/\",\"newer\""),
            "\"http://10.0.0.10/\",\"newer\"");
}

// A report with the focus time `at` (the browser's Date.now() then).
std::string FocusedReport(const std::string& url, long long at) {
  return NativeFrame(R"({"url":")" + url + R"(","title":"t","focusedAt":)" + std::to_string(at) +
                     "}");
}

// The wall clock in ms, as a browser's Date.now() gives it.
long long BrowserNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A Firefox and a Chromium, each with its host: only the host of the
// browser focused last answers, whichever it is; a host that says nothing
// of the focus, or whose browser has had it before, refuses; and once the
// one in front ends, the other answers again.
TEST_F(BrowserHostTest, OnlyTheHostOfTheBrowserFocusedLastAnswers) {
  const std::string firefox_page = "\"http://10.0.0.21/\",\"t\"";
  const std::string chromium_page = "\"http://10.0.0.22/\",\"t\"";
  auto firefox = Start(kFirefoxArgs, kFirefox);
  auto chromium = Start(kChromiumArgs, kChromium);
  ASSERT_TRUE(firefox->WriteStdin(FocusedReport("http://10.0.0.21/", BrowserNow())));
  ASSERT_TRUE(chromium->WriteStdin(Report("http://10.0.0.22/", "t")));
  EXPECT_EQ(QueryUntil(kFirefox, firefox_page), firefox_page);
  EXPECT_EQ(QueryUntil(kChromium, std::nullopt), std::nullopt) << "behind, never focused";
  EXPECT_EQ(QueryUntil(kChromium, std::nullopt, "Korvalin.PageAddress"), std::nullopt)
      << "the address item answers with the page query";

  // The focus moves to Chromium, and back: once a host knows its browser's
  // focus, a change of the value is a new focus whatever the value, so
  // only the order in which the hosts hear of them counts.
  const long long chromium_at = BrowserNow();
  ASSERT_TRUE(chromium->WriteStdin(FocusedReport("http://10.0.0.22/", chromium_at)));
  EXPECT_EQ(QueryUntil(kChromium, chromium_page), chromium_page);
  EXPECT_EQ(QueryUntil(kFirefox, std::nullopt), std::nullopt);
  ASSERT_TRUE(firefox->WriteStdin(FocusedReport("http://10.0.0.21/", 2000)));
  EXPECT_EQ(QueryUntil(kFirefox, firefox_page), firefox_page);
  EXPECT_EQ(QueryUntil(kChromium, std::nullopt), std::nullopt);
  // A report with the same focus time is the same focus, not a new one.
  ASSERT_TRUE(chromium->WriteStdin(FocusedReport("http://10.0.0.22/", chromium_at)));
  EXPECT_EQ(QueryUntil(kChromium, std::nullopt), std::nullopt);

  // Firefox killed (the process object's end is SIGKILL), as a crash leaves
  // it: Chromium answers again.
  firefox.reset();
  EXPECT_EQ(QueryUntil(kChromium, chromium_page), chromium_page);
}

// The extension keeps its browser's focus time when it starts the host
// again (the old one crashed, or was updated): the new host takes that
// time at its age, so a host started again while its browser is behind
// neither takes the window from the browser used after it nor loses it.
TEST_F(BrowserHostTest, AHostStartedAgainKeepsItsBrowsersFocusTime) {
  const std::string firefox_page = "\"http://10.0.0.21/\",\"t\"";
  const std::string chromium_page = "\"http://10.0.0.22/\",\"t\"";
  const long long firefox_at = BrowserNow() - 3000, chromium_at = firefox_at + 1000;
  // Waits until `count` entries carry a focus: each host has read its report.
  auto focused_entries = [this](std::size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      std::size_t focused = 0;
      for (const auto& entry :
           std::filesystem::directory_iterator(runtime_.Rendezvous() + "/focus")) {
        struct stat info;
        if (stat(entry.path().c_str(), &info) == 0 && info.st_mtim.tv_sec != 0) ++focused;
      }
      if (focused == count || std::chrono::steady_clock::now() > deadline) return focused;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  auto firefox = Start(kFirefoxArgs, kFirefox);
  auto chromium = Start(kChromiumArgs, kChromium);
  ASSERT_TRUE(firefox->WriteStdin(FocusedReport("http://10.0.0.21/", firefox_at)));
  ASSERT_TRUE(chromium->WriteStdin(FocusedReport("http://10.0.0.22/", chromium_at)));
  ASSERT_EQ(focused_entries(2), 2u);
  EXPECT_EQ(QueryUntil(kChromium, chromium_page), chromium_page);
  EXPECT_EQ(QueryUntil(kFirefox, std::nullopt), std::nullopt);

  // Firefox, used first, gets a new host: Chromium keeps the window.
  firefox.reset();
  firefox = Start(kFirefoxArgs, kFirefox);
  ASSERT_TRUE(firefox->WriteStdin(FocusedReport("http://10.0.0.21/", firefox_at)));
  ASSERT_EQ(focused_entries(2), 2u);
  EXPECT_EQ(QueryUntil(kFirefox, std::nullopt), std::nullopt) << "the older focus took over";
  EXPECT_EQ(QueryUntil(kChromium, chromium_page), chromium_page);

  // Chromium, used last, gets a new host: it has the window back.
  chromium.reset();
  chromium = Start(kChromiumArgs, kChromium);
  ASSERT_TRUE(chromium->WriteStdin(FocusedReport("http://10.0.0.22/", chromium_at)));
  EXPECT_EQ(QueryUntil(kChromium, chromium_page), chromium_page);
  EXPECT_EQ(QueryUntil(kFirefox, std::nullopt), std::nullopt);
}

}  // namespace
