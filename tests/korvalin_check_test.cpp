// korvalin-check as a person runs it: the program in a folder with the two
// files, real stand-in browsers, its output and exit code; in a private
// network namespace whose names come from tests/private_net/hosts.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "check_process.h"
#include "fake_browser_process.h"
#include "runtime_dir.h"
#include "work_dir.h"

namespace {

const std::string kInsidePage = "\"http://inside.korvalin.test/\",\"Inside\"";
const std::string kUnknownPage = "\"http://nowhere.korvalin.test/\",\"Gone\"";
constexpr char kInternalUtf8[] =
    "\xD0\x92\xD0\x9D\xD0\xA3\xD0\xA2\xD0\xA0\xD0\x95\xD0\x9D\xD0\x9D"
    "\xD0\x98\xD0\x99";  // ВНУТРЕННИЙ

struct RunCase {
  const char* name;
  std::optional<std::string> ranges;  // none: no file
  std::optional<std::string> list;
  std::string reply;  // of the one stand-in browser "A"; empty for none
  std::vector<std::string> args;
  int exit_code;
  std::string says;  // a piece of the output (empty: the output is empty)
};

const RunCase kRuns[] = {
    {"AllFine", "192.168.0.0/16\n", "A\n", kInsidePage, {}, 0, "The window shows: 192.168.1.20"},
    {"WarningsAloneAreFine",
     "192.168.0.0/16\n127.0.0.1\n",
     "A\n",
     kInsidePage,
     {},
     0,
     "Korvalin.txt:2: warning: no \"/\""},
    {"RangeFileStopsLoading",
     "192.168.0.0/16\n\n",
     "A\n",
     kInsidePage,
     {},
     1,
     "Korvalin.txt:2: error: '' is not a valid floating point value."},
    {"RangeFileMissing", {}, "A\n", kInsidePage, {}, 1, "Korvalin.txt: error: File not found."},
    // An empty file loads without an error box, and the window then calls
    // every page outside.
    {"RangeFileWithoutABlock",
     "",
     "A\n",
     kInsidePage,
     {},
     1,
     "Korvalin.txt: warning: with no block every page will be called outside"},
    {"AddressWithoutABlock",
     "",
     {},
     "",
     {"--address", "192.168.7.7"},
     1,
     "every page will be called outside"},
    // Loading stops before the browser list is read: the window asks no
    // browser at all, whatever answers.
    {"RangeFileErrorLeavesTheWindowEmpty",
     "192.168.0.0/16\n\n",
     "A\n",
     kInsidePage,
     {},
     1,
     "never reads the browser list: the window stays empty."},
    {"RangeFileMissingLeavesTheWindowEmpty",
     {},
     "A\n",
     kInsidePage,
     {},
     1,
     "never reads the browser list: the window stays empty."},
    {"BrowserListMissing",
     "192.168.0.0/16\n",
     {},
     kInsidePage,
     {},
     1,
     "browsers.txt: error: File not found."},
    {"NoBrowserAnswers",
     "192.168.0.0/16\n",
     "A\n",
     "",
     {},
     1,
     "The window shows: nothing (both labels empty)"},
    {"HostWithoutAddress",
     "192.168.0.0/16\n",
     "A\n",
     kUnknownPage,
     {},
     1,
     "The window shows: nothing (both labels empty)"},
    {"AddressInside",
     "192.168.0.0/16\n",
     {},
     "",
     {"--address", "192.168.7.7"},
     0,
     "The window shows: 192.168.7.7  " + std::string(kInternalUtf8)},
    // A folder of Korvalin's files without a range file: korvalin started
    // there finds none.
    {"AddressWithoutRegion",
     {},
     "A\n",
     "",
     {"--address", "192.168.7.7"},
     1,
     "Korvalin.txt: error: File not found."},
    {"HostInside",
     "192.168.0.0/16\n",
     {},
     "",
     {"--host", "inside.korvalin.test"},
     0,
     "The window shows: 192.168.1.20"},
    {"HostUnknown",
     "192.168.0.0/16\n",
     {},
     "",
     {"--host", "nowhere.korvalin.test"},
     1,
     "no address"},
    {"QuietAndFine", "192.168.0.0/16\n", "A\n", kInsidePage, {"--quiet"}, 0, ""},
    {"QuietWithAProblem", "x\n", "A\n", kInsidePage, {"-q"}, 1, ""},
    {"Help", {}, {}, "", {"--help"}, 0, "usage: korvalin-check"},
    {"Version", {}, {}, "", {"--version"}, 0, "korvalin-check " KORVALIN_VERSION "\n"},
    {"UnknownOption", {}, {}, "", {"--bogus"}, 2, ""},
    {"AddressNotADottedQuad", {}, {}, "", {"--address", "10.0.0"}, 2, ""},
    {"AddressWithoutValue", {}, {}, "", {"--address"}, 2, ""},
    {"AddressAndHost", {}, {}, "", {"--address", "10.0.0.1", "--host", "a"}, 2, ""},
    {"QuietWatch", {}, {}, "", {"--watch", "--quiet"}, 2, ""},
};

class CheckRun : public ::testing::TestWithParam<RunCase> {
 protected:
  void SetUp() override {
    // A terminal tool: no display of any kind, and a UTF-8 locale.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    setenv("LC_ALL", "C.UTF-8", 1);
  }
  WorkDir dir;
  PrivateRuntimeDir runtime;
};

TEST_P(CheckRun, ExitsWithItsCodeAndSaysWhy) {
  const RunCase& c = GetParam();
  if (c.ranges) dir.Write("Korvalin.txt", *c.ranges);
  if (c.list) dir.Write("browsers.txt", *c.list);
  std::unique_ptr<FakeBrowserProcess> browser;
  if (!c.reply.empty() || c.list) {
    browser = std::make_unique<FakeBrowserProcess>(
        std::vector<std::string>{"--service", "A", "--reply", c.reply});
    ASSERT_TRUE(browser->WaitReady());
  }
  CheckProcess check(c.args);
  auto [output, code] = check.Finish();
  EXPECT_EQ(code, c.exit_code) << output;
  if (c.says.empty())
    EXPECT_EQ(output, "");
  else
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
  // Not a terminal: plain text, no colour codes.
  EXPECT_EQ(output.find('\x1b'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Runs, CheckRun, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckOutput, OutsideAUtf8LocaleTheTextIsPlainAscii) {
  WorkDir dir;
  PrivateRuntimeDir runtime;
  setenv("LC_ALL", "C", 1);
  dir.Write("Korvalin.txt", "192.168.0.0/16\n");
  CheckProcess check({"--address", "192.168.0.1"});
  auto [output, code] = check.Finish();
  EXPECT_EQ(code, 0);
  for (char c : output) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << output;
  EXPECT_NE(output.find("192.168.0.1"), std::string::npos) << output;
}

TEST(CheckOutput, ABrowsersReplyIsShownWithItsControlBytesEscaped) {
  WorkDir dir;
  PrivateRuntimeDir runtime;
  setenv("LC_ALL", "C.UTF-8", 1);
  dir.Write("Korvalin.txt", "192.168.0.0/16\n");
  dir.Write("browsers.txt", "A\n");
  // A title in code page 1251 with an escape sequence in it.
  FakeBrowserProcess browser(
      {"--service", "A", "--reply", "\"http://inside.korvalin.test/\",\"\xCF\xF0\x1b[2J\""});
  ASSERT_TRUE(browser.WaitReady());
  CheckProcess check({});
  auto [output, code] = check.Finish();
  EXPECT_EQ(code, 0);
  EXPECT_NE(output.find("\\\"\xD0\x9F\xD1\x80\\x1B[2J\\\""), std::string::npos) << output;
  EXPECT_EQ(output.find('\x1b'), std::string::npos);
}

// A name nobody offers, close to one a server offers now: the check says
// which; an unlike name gets no such line.
TEST(CheckOutput, AMisspeltNameGetsTheNameOfferedNow) {
  WorkDir dir;
  PrivateRuntimeDir runtime;
  setenv("LC_ALL", "C.UTF-8", 1);
  dir.Write("Korvalin.txt", "192.168.0.0/16\n");
  dir.Write("browsers.txt", "Korvalin.Chrome\nNetscape\n");
  FakeBrowserProcess browser({"--service", "Korvalin.Chromium", "--reply", kInsidePage});
  ASSERT_TRUE(browser.WaitReady());
  CheckProcess check({});
  auto [output, code] = check.Finish();
  EXPECT_EQ(code, 1);
  const std::string said =
      "  1. \"Korvalin.Chrome\": no server offers the name\n"
      "       did you mean \"Korvalin.Chromium\"? A server offers that name now (case does not "
      "matter, a blank does).\n";
  EXPECT_NE(output.find(said), std::string::npos) << output;
  EXPECT_EQ(output.find("did you mean", output.find("2. \"Netscape\"")), std::string::npos)
      << output;
}

// --watch ticks every second and prints a line only when the outcome
// changes: the page below changes once, from outside to inside.
TEST(CheckWatch, PrintsALineOnlyWhenTheTickChanges) {
  WorkDir dir;
  PrivateRuntimeDir runtime;
  setenv("LC_ALL", "C.UTF-8", 1);
  dir.Write("Korvalin.txt", "192.168.0.0/16\n");
  dir.Write("browsers.txt", "A\n");
  const std::string page = dir.Write("page", "\"http://outside.korvalin.test/\",\"Out\"");
  FakeBrowserProcess browser({"--service", "A", "--reply-file", page});
  ASSERT_TRUE(browser.WaitReady());
  CheckProcess watch({"--watch"});
  using std::chrono::seconds;
  const auto now = [] { return std::chrono::steady_clock::now(); };
  // Which two files, each in two lines, and a blank line.
  for (const char* name : {"Korvalin.txt", "browsers.txt"}) {
    auto which = watch.ReadLine(now() + seconds(10));
    ASSERT_TRUE(which);
    EXPECT_EQ(*which, name + (": " + dir.Path(name)));
    ASSERT_TRUE(watch.ReadLine(now() + seconds(10)));
  }
  EXPECT_EQ(watch.ReadLine(now() + seconds(10)), "");
  auto header = watch.ReadLine(now() + seconds(10));
  ASSERT_TRUE(header);
  EXPECT_EQ(*header, "Korvalin.txt: 1 block; browsers.txt: 1 name asked");
  auto first = watch.ReadLine(now() + seconds(10));
  ASSERT_TRUE(first);
  EXPECT_NE(first->find("A answered; host \"outside.korvalin.test\" -> 203.0.113.7"),
            std::string::npos)
      << *first;
  // Three more ticks of the same page: no line.
  EXPECT_FALSE(watch.ReadLine(now() + seconds(3)));
  dir.Write("page", kInsidePage);
  auto changed = watch.ReadLine(now() + seconds(10));
  ASSERT_TRUE(changed);
  EXPECT_NE(changed->find("-> 192.168.1.20  " + std::string(kInternalUtf8)), std::string::npos)
      << *changed;
  EXPECT_FALSE(watch.ReadLine(now() + seconds(3)));
  // The browser gone: one more line. A tick that was asking it as it
  // stopped sees that conversation end first, which is a change of its own.
  browser.Stop();
  auto gone = watch.ReadLine(now() + seconds(10));
  ASSERT_TRUE(gone);
  if (gone->find("A ended") != std::string::npos) {
    gone = watch.ReadLine(now() + seconds(10));
    ASSERT_TRUE(gone);
  }
  EXPECT_NE(gone->find("A no server"), std::string::npos) << *gone;
}

// A listed name that is a program on PATH, as "firefox" is: the window
// would run "NAME WWW_GetWindowInfo" on every tick nobody offers the name.
// The check only says so, and what that does; --start runs it.
TEST(CheckStart, SaysWhatTheWindowWouldRunAndRunsItOnlyWhenTold) {
  WorkDir dir;
  PrivateRuntimeDir runtime;
  setenv("LC_ALL", "C.UTF-8", 1);
  dir.Write("Korvalin.txt", "192.168.0.0/16\n");
  // A stand-in "firefox" that leaves a mark of each run.
  std::filesystem::create_directory(dir.Path("bin"));
  const std::string program =
      dir.Write("bin/firefox", "#!/bin/sh\necho \"$@\" >> \"" + dir.Path("ran") + "\"\n");
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  const std::string saved_path = getenv("PATH");
  setenv("PATH", (dir.Path("bin") + ":" + saved_path).c_str(), 1);
  dir.Write("browsers.txt", "firefox\n");

  const std::string effect =
      "which opens \"WWW_GetWindowInfo\" as the page http://www_getwindowinfo/ in Firefox (a "
      "new tab of a running Firefox, else Firefox starts with it), once a second";
  {
    CheckProcess check({});
    auto [output, code] = check.Finish();
    EXPECT_EQ(code, 1);
    EXPECT_NE(output.find("every tick runs \"firefox WWW_GetWindowInfo\", " + effect),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("the window would now run \"firefox WWW_GetWindowInfo\", " + effect +
                          "; not run here (--start runs it)"),
              std::string::npos)
        << output;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("ran"))) << output;
  }
  {
    CheckProcess check({"--start"});
    auto [output, code] = check.Finish();
    EXPECT_NE(output.find("start attempt \"firefox WWW_GetWindowInfo\": started"),
              std::string::npos)
        << output;
    // It runs in the background: give it a moment to leave its mark.
    for (int i = 0; i < 100 && !std::filesystem::exists(dir.Path("ran")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(std::filesystem::exists(dir.Path("ran"))) << output;
  }
  setenv("PATH", saved_path.c_str(), 1);
}

}  // namespace
