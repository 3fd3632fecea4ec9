// One tick as korvalin-check tells it, with real stand-in browsers, in a
// private network namespace whose names come from tests/private_net/hosts;
// what it says the window shows is checked against the window itself.
#include "tick_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Unit1.h"
#include "child_processes.h"
#include "fake_browser_process.h"
#include "other_user.h"
#include "runtime_dir.h"
#include "work_dir.h"

namespace {

using B = BrowserOutcome;
using H = HostProblem;

// Expected Label2 captions, compared byte for byte: kInternal when the page's address lies in a
// loaded range, kExternal otherwise.
constexpr char kInternal[] = "\xC2\xCD\xD3\xD2\xD0\xC5\xCD\xCD\xC8\xC9";
constexpr char kExternal[] = "\xC2\xCD\xC5\xD8\xCD\xC8\xC9";
const std::string kInsidePage = "\"http://inside.korvalin.test/index.html\",\"Inside\"";
const std::string kOutsidePage = "\"http://outside.korvalin.test/\",\"Outside\"";

// list gives browsers.txt in order and outcomes holds one entry per listed name. chosen is the
// index in list whose answer the window shows, or -1 for none. label1 and label2 are empty when
// nothing is shown.
struct TickCase {
  const char* name;
  std::string ranges;
  std::vector<std::string> list;
  std::vector<std::vector<std::string>> browsers;  // fake-browser arguments
  std::vector<BrowserOutcome> outcomes;            // one for each listed name
  int chosen;
  std::set<HostProblem> host_problems;
  std::string label1;
  std::string label2;
};

// Arguments for a fake browser serving `service` that answers every request with `reply`.
std::vector<std::string> Answering(const std::string& service, const std::string& reply) {
  return {"--service", service, "--reply", reply};
}

// In ThreeBrowsersTheLastAnswerWins, A answers outside, B refuses, C answers inside and D has no
// server. chosen is 2, so the last answer in list order decides. In AnEarlierAnswerStands, B's
// empty reply does not displace A. The host-problem cases still count as answered but show no
// labels. NoBlockLoaded shows kExternal even for the inside address.
const TickCase kCases[] = {
    {"AnsweringInside",
     "192.168.0.0/16\n",
     {"A"},
     {Answering("A", kInsidePage)},
     {B::kAnswered},
     0,
     {},
     "192.168.1.20",
     kInternal},
    {"AnsweringOutside",
     "192.168.0.0/16\n",
     {"A"},
     {Answering("A", kOutsidePage)},
     {B::kAnswered},
     0,
     {},
     "203.0.113.7",
     kExternal},
    {"Refusing",
     "192.168.0.0/16\n",
     {"A"},
     {{"--service", "A", "--refuse"}},
     {B::kRefused},
     -1,
     {},
     "",
     ""},
    {"EmptyReply", "192.168.0.0/16\n", {"A"}, {Answering("A", "")}, {B::kNothing}, -1, {}, "", ""},
    {"Absent", "192.168.0.0/16\n", {"KorvalinTestAbsent"}, {}, {B::kNoServer}, -1, {}, "", ""},
    {"ThreeBrowsersTheLastAnswerWins",
     "192.168.0.0/16\n",
     {"A", "B", "C", "D"},
     {Answering("A", kOutsidePage), {"--service", "B", "--refuse"}, Answering("C", kInsidePage)},
     {B::kAnswered, B::kRefused, B::kAnswered, B::kNoServer},
     2,
     {},
     "192.168.1.20",
     kInternal},
    {"AnEarlierAnswerStands",
     "192.168.0.0/16\n",
     {"A", "B"},
     {Answering("A", kInsidePage), Answering("B", "")},
     {B::kAnswered, B::kNothing},
     0,
     {},
     "192.168.1.20",
     kInternal},
    {"HttpsPage",
     "192.168.0.0/16\n",
     {"A"},
     {Answering("A", "\"https://inside.korvalin.test/\",\"Secure\"")},
     {B::kAnswered},
     0,
     {H::kHttps, H::kUnresolved},
     "",
     ""},
    {"PagesPort",
     "192.168.0.0/16\n",
     {"A"},
     {Answering("A", "\"http://inside.korvalin.test:8080/\",\"Port\"")},
     {B::kAnswered},
     0,
     {H::kPort, H::kUnresolved},
     "",
     ""},
    {"NoSlashAfterTheHost",
     "192.168.0.0/16\n",
     {"A"},
     {Answering("A", "\"http://inside.korvalin.test\",\"Bare\"")},
     {B::kAnswered},
     0,
     {H::kNoSlash, H::kUnresolved},
     "",
     ""},
    {"NotHttp",
     "192.168.0.0/16\n",
     {"A"},
     {Answering("A", "http://inside.korvalin.test/")},
     {B::kAnswered},
     0,
     {H::kNotHttp, H::kUnresolved},
     "",
     ""},
    {"UnknownHost",
     "192.168.0.0/16\n",
     {"A"},
     {Answering("A", "\"http://nowhere.korvalin.test/\",\"Gone\"")},
     {B::kAnswered},
     0,
     {H::kUnresolved},
     "",
     ""},
    {"NoBlockLoaded",
     "",
     {"A"},
     {Answering("A", kInsidePage)},
     {B::kAnswered},
     0,
     {},
     "192.168.1.20",
     kExternal},
    // The window has no list after a range file that fails: nobody is asked.
    {"RangeFileFails", "x\n", {"A"}, {Answering("A", kInsidePage)}, {}, -1, {}, "", ""},
};

// Members are built in declaration order, so the work and runtime directories exist before the
// form is. On destruction the form goes first, then the browsers.
class TickCheck : public ::testing::TestWithParam<TickCase> {
 protected:
  // The files and fake servers are in place before FormCreate, so the window meets them as it
  // comes up.
  void SetUp() override {
    const TickCase& c = GetParam();
    std::string names;
    for (const std::string& name : c.list) names += name + "\n";
    dir.Write("Korvalin.txt", c.ranges);
    dir.Write("browsers.txt", names);
    for (const std::vector<std::string>& args : c.browsers) {
      running.push_back(std::make_unique<FakeBrowserProcess>(args));
      // The test stops here if a browser never becomes ready, rather than asking a server that is
      // not yet listening.
      ASSERT_TRUE(running.back()->WaitReady());
    }
    // The window as it comes up, its error box (if any) reported, not shown.
    Application->OnException = [](TObject*, const Exception&) {};
    // Guard hands any exception from FormCreate to the empty handler, so a failing range file
    // leaves a window without a list instead of failing SetUp.
    Application->Guard([this] { form.FormCreate(&form); });
  }
  // Resets the handler so the swallowing handler does not reach later tests.
  void TearDown() override { Application->OnException = nullptr; }

  WorkDir dir;
  PrivateRuntimeDir runtime;
  std::vector<std::unique_ptr<FakeBrowserProcess>> running;
  TForm1 form{nullptr};
};

// Host problems are gathered into a set, so their order and any repeats do not matter.
TEST_P(TickCheck, TellsEachBrowserAndTheHost) {
  const TickCase& c = GetParam();
  const TickReport report = RunTick(form);
  std::vector<BrowserOutcome> outcomes;
  for (const AskedBrowser& asked : report.browsers) outcomes.push_back(asked.outcome);
  EXPECT_EQ(outcomes, c.outcomes);
  EXPECT_EQ(report.chosen, c.chosen);
  std::set<HostProblem> problems;
  for (const HostNote& note : report.host_notes) problems.insert(note.kind);
  EXPECT_EQ(problems, c.host_problems);
  EXPECT_FALSE(report.error);
}

// One timer tick puts on the window what a tick shows; the report must then agree with both
// captions. The colour is dereferenced only when a verdict shows.
TEST_P(TickCheck, SaysWhatTheWindowShows) {
  const TickCase& c = GetParam();
  form.Timer1Timer(form.Timer1);
  const TickReport report = RunTick(form);
  EXPECT_EQ(form.Label1->Caption(), c.label1);
  EXPECT_EQ(form.Label2->Caption(), c.label2);
  EXPECT_EQ(report.label1, form.Label1->Caption());
  EXPECT_EQ(report.label2, form.Label2->Caption());
  EXPECT_EQ(report.ShowsVerdict(), !c.label2.empty());
  if (report.ShowsVerdict()) {
    EXPECT_EQ(*report.colour, form.Label2->Font()->Color());
  }
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Browsers, TickCheck, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// bin holds the scripts that PathPrefix puts first on PATH.
class TickCheckStart : public ::testing::Test {
 protected:
  WorkDir dir;
  PrivateRuntimeDir runtime;
  TempDir bin;
};

// No program of that name exists, yet the start attempt is recorded with its command line and
// result 2.
TEST_F(TickCheckStart, AnAbsentBrowserWithoutAProgramIsNotStarted) {
  dir.Write("browsers.txt", "KorvalinTestAbsent\n");
  TForm1Core window;
  window.LoadBrowserList();
  const TickReport report = RunTick(window, /*start_programs=*/true);
  ASSERT_EQ(report.browsers.size(), 1u);
  ASSERT_TRUE(report.browsers[0].start);
  EXPECT_EQ(report.browsers[0].start->command, "KorvalinTestAbsent WWW_GetWindowInfo");
  EXPECT_EQ(report.browsers[0].start->result, 2u);
}

// The script writes its arguments and then "done" into ran. Waiting for that marker ensures the
// first line is read only after the script has finished. The outcome is still kNoServer, since
// starting a program does not make it answer within this tick.
TEST_F(TickCheckStart, AnAbsentBrowserWithAProgramOfItsNameIsStarted) {
  const std::string ran = bin.Path("ran");
  WriteScript(bin.Path(), "KorvalinTestStarter",
              "echo \"$@\" > " + ran + "\necho done >> " + ran + "\n");
  PathPrefix path(bin.Path());
  dir.Write("browsers.txt", "KorvalinTestStarter\n");
  TForm1Core window;
  window.LoadBrowserList();
  const TickReport report = RunTick(window, /*start_programs=*/true);
  ASSERT_EQ(report.browsers.size(), 1u);
  EXPECT_EQ(report.browsers[0].outcome, B::kNoServer);
  ASSERT_TRUE(report.browsers[0].start);
  EXPECT_EQ(report.browsers[0].start->result, 33u);
  // The program really ran, with the topic as its argument.
  auto lines = WaitForMarkerLine(ran, "done");
  ASSERT_TRUE(lines);
  EXPECT_EQ((*lines)[0], "WWW_GetWindowInfo");
}

// Unless told to start programs, the tick tells the start attempt the
// window would make and runs nothing, whether there is a program or not.
TEST_F(TickCheckStart, ByDefaultTheStartAttemptIsToldAndNotRun) {
  // Both attempts are held back. finds_nothing tells the script on PATH apart from the absent
  // name, and the marker must not appear within the short wait.
  const std::string ran = bin.Path("ran");
  WriteScript(bin.Path(), "KorvalinTestStarter", "echo done > " + ran + "\n");
  PathPrefix path(bin.Path());
  dir.Write("browsers.txt", "KorvalinTestStarter\nKorvalinTestAbsent\n");
  TForm1Core window;
  window.LoadBrowserList();
  const TickReport report = RunTick(window);
  ASSERT_EQ(report.browsers.size(), 2u);
  for (const AskedBrowser& asked : report.browsers) {
    EXPECT_EQ(asked.outcome, B::kNoServer) << asked.service;
    ASSERT_TRUE(asked.start) << asked.service;
    EXPECT_TRUE(asked.start->held_back) << asked.service;
    EXPECT_EQ(asked.start->command, asked.service + " WWW_GetWindowInfo");
  }
  EXPECT_FALSE(report.browsers[0].start->finds_nothing);
  EXPECT_TRUE(report.browsers[1].start->finds_nothing);
  EXPECT_FALSE(WaitForMarkerLine(ran, "done", 2)) << "the program ran";
}

// A listening server is asked directly: no start attempt, and its reply is recorded verbatim.
TEST_F(TickCheckStart, AServerThatTakesTheConnectIsAskedWithoutAStartAttempt) {
  FakeBrowserProcess browser(Answering("A", kInsidePage));
  ASSERT_TRUE(browser.WaitReady());
  dir.Write("browsers.txt", "A\n");
  TForm1Core window;
  window.LoadBrowserList();
  const TickReport report = RunTick(window);
  ASSERT_EQ(report.browsers.size(), 1u);
  EXPECT_FALSE(report.browsers[0].start);
  EXPECT_EQ(report.browsers[0].reply, kInsidePage);
}

// A DDE directory open to others, or another user's, is named with what is
// wrong with it.
TEST_F(TickCheckStart, AnUnsafeDdeDirectoryIsNamedWithWhatIsWrong) {
  // mkdir's mode is cut by the umask, so chmod sets 0777 for certain. rmdir at the end of each
  // case lets the next case create the directory again.
  const std::string place = runtime.Rendezvous();
  struct Case {
    mode_t mode;
    uid_t owner;
    std::string refusal;
  };
  std::vector<Case> cases = {
      {0777, geteuid(), place + " is open to others (mode 0777; it must be 0700)"}};
  // Making a directory of another user needs root.
  if (geteuid() == 0)
    cases.push_back(
        {0700, kNobody, place + " is a directory of uid 65534 (nobody), not of uid 0 (root)"});
  dir.Write("browsers.txt", "KorvalinTestAbsent\n");
  TForm1Core window;
  window.LoadBrowserList();
  for (const Case& c : cases) {
    ASSERT_EQ(mkdir(place.c_str(), c.mode), 0);
    ASSERT_EQ(chmod(place.c_str(), c.mode), 0);
    ASSERT_EQ(chown(place.c_str(), c.owner, c.owner), 0);
    const TickReport report = RunTick(window);
    ASSERT_EQ(report.browsers.size(), 1u);
    EXPECT_EQ(report.browsers[0].outcome, B::kUnsafeRendezvous) << c.refusal;
    EXPECT_EQ(report.browsers[0].refusal, c.refusal);
    ASSERT_EQ(rmdir(place.c_str()), 0);
  }
}

// "K" plus 237 letters makes a 238-character name, refused as kNameTooLong before any start
// attempt.
TEST_F(TickCheckStart, ANameTooLongForTheClientIsNamed) {
  dir.Write("browsers.txt", "K" + std::string(237, 'a') + "\n");
  TForm1Core window;
  window.LoadBrowserList();
  const TickReport report = RunTick(window);
  ASSERT_EQ(report.browsers.size(), 1u);
  EXPECT_EQ(report.browsers[0].outcome, B::kNameTooLong);
  EXPECT_FALSE(report.browsers[0].start);
}

// The window waits 10 s for a browser that never answers; so does the check.
TEST(TickCheckHung, ABrowserThatNeverAnswersTimesOut) {
  // With no FormCreate here, the window's range table and browser list are loaded by hand. The
  // report keeps list order, and A's outside page still sets the labels although Hung times out
  // after it.
  WorkDir dir;
  PrivateRuntimeDir runtime;
  FakeBrowserProcess hung({"--service", "Hung", "--hang"});
  FakeBrowserProcess answering(Answering("A", kOutsidePage));
  ASSERT_TRUE(hung.WaitReady());
  ASSERT_TRUE(answering.WaitReady());
  dir.Write("Korvalin.txt", "192.168.0.0/16\n");
  dir.Write("browsers.txt", "A\nHung\n");
  TForm1Core window;
  window.LoadRegionTable();
  window.LoadBrowserList();
  const TickReport report = RunTick(window);
  ASSERT_EQ(report.browsers.size(), 2u);
  EXPECT_EQ(report.browsers[0].outcome, B::kAnswered);
  EXPECT_EQ(report.browsers[1].outcome, B::kTimedOut);
  EXPECT_EQ(report.label1, "203.0.113.7");
  EXPECT_EQ(report.label2, kExternal);
}

// reply is the raw browser answer and host the host taken from it. resolved says whether that host
// was found, and problems is the expected set.
struct HostNoteCase {
  const char* reply;
  const char* host;
  std::optional<bool> resolved;
  std::set<HostProblem> problems;
};

class HostNoteRules : public ::testing::TestWithParam<HostNoteCase> {};

// HostNotes is called directly, with the resolution result given, so no lookup is made.
TEST_P(HostNoteRules, NameWhatTheHostWillMeet) {
  const HostNoteCase& c = GetParam();
  std::set<HostProblem> problems;
  for (const HostNote& note : HostNotes(c.reply, c.host, c.resolved)) problems.insert(note.kind);
  EXPECT_EQ(problems, c.problems) << c.reply;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, HostNoteRules,
    ::testing::Values(
        HostNoteCase{"\"http://a.test/\"", "a.test", true, {}},
        HostNoteCase{"\"HTTP://a.test/\"", "a.test", true, {}},
        HostNoteCase{"\"https://a.test/\"", "", false, {H::kHttps, H::kUnresolved}},
        HostNoteCase{"\"ftp://a.test/\"", ".test", false, {H::kNotHttp, H::kUnresolved}},
        HostNoteCase{"\"http://u@a.test/\"", "u@a.test", false, {H::kUserPart, H::kUnresolved}},
        HostNoteCase{"\"http://a.test:81/\"", "a.test:81", false, {H::kPort, H::kUnresolved}},
        HostNoteCase{"\"file:///x\"", "", false, {H::kNotHttp, H::kSlashFirst, H::kUnresolved}},
        // An internal page: the "/" of its scheme is where the host would begin.
        HostNoteCase{"\"chrome://extensions/\",\"Extensions\"",
                     "",
                     false,
                     {H::kNotHttp, H::kSlashFirst, H::kUnresolved}},
        HostNoteCase{"\"http:/\"", "", false, {H::kNotHttp, H::kNoSlash, H::kUnresolved}}));

}  // namespace
