/*
 * Tests SplitCommandLine against a table of command lines, and WinExec by starting shell scripts
 * written into a scratch bin directory that each WinExecTest makes in a fresh TempDir. The probe
 * script writes its arguments, its stdin, whether it leads its own session and whether a known
 * descriptor leaked into a log, and the test waits for that log's last line. Further tables map
 * failing command lines and PATH settings to the exact code WinExec must give. PathSetting changes
 * PATH only for one loop pass, and the later tests wait for every started child to end before
 * checking for zombies.
 */
#include "platform/winexec.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "child_processes.h"
#include "temp_dir.h"
#include "work_dir.h"

namespace {

struct SplitCase {
  const char* name;
  const char* command_line;
  std::vector<std::string> words;
};

class SplitCommandLineCases : public ::testing::TestWithParam<SplitCase> {};

// Words must match exactly, order and empty words included; for example "a\"b c\"d" gives the one
// word "ab cd", since quotes only stop splitting and are dropped, and a backslash before a quote
// is kept while the quote still opens quoting.
TEST_P(SplitCommandLineCases, SplitsAtBlanksOutsideQuotes) {
  EXPECT_EQ(SplitCommandLine(GetParam().command_line), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommandLineCases,
    ::testing::Values(SplitCase{"Empty", "", {}}, SplitCase{"OnlyBlanks", " \t  ", {}},
                      SplitCase{"ServiceAndTopic",
                                "netscape WWW_GetWindowInfo",
                                {"netscape", "WWW_GetWindowInfo"}},
                      SplitCase{"RunsOfBlanksAndTabs", "  a \t b  ", {"a", "b"}},
                      SplitCase{"QuotedBlanks", "\"my browser\" x", {"my browser", "x"}},
                      SplitCase{"QuotesInsideAWord", "a\"b c\"d", {"ab cd"}},
                      SplitCase{"EmptyQuotesAreAWord", "a \"\" b", {"a", "", "b"}},
                      SplitCase{"UnclosedQuoteRunsToTheEnd", "a \"b c", {"a", "b c"}},
                      SplitCase{"BackslashIsOrdinary", "a\\\"b c\"", {"a\\b c"}},
                      SplitCase{"EightBitBytes", "\xc1\xf0 \xe0", {"\xc1\xf0", "\xe0"}}),
    [](const auto& info) { return std::string(info.param.name); });

class WinExecTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string bin_ = dir_.Path("bin");
  void SetUp() override { mkdir(bin_.c_str(), 0755); }
};

// The started program gets its words as arguments, /dev/null as stdin, a
// session of its own and none of our descriptors beyond stderr.
TEST_F(WinExecTest, StartsTheProgramOnPathWithItsArguments) {
  // A descriptor without close-on-exec, at a number no shell uses itself.
  constexpr int kInherited = 50;
  // dup2 leaves the copy without close-on-exec, so the probe sees /proc/$$/fd/50 only if WinExec
  // passes it on.
  ASSERT_EQ(dup2(STDERR_FILENO, kInherited), kInherited);
  // Field 6 of /proc/$$/stat is the session id, which equals the process id only for a session
  // leader; LOG and FD are placeholders filled in below.
  std::string script = R"SH(exec > LOG
for a in "$@"; do echo "arg:$a"; done
echo "stdin:$(readlink /proc/$$/fd/0)"
[ "$(cut -d' ' -f6 /proc/$$/stat)" = "$$" ] && echo session-leader
[ -e /proc/$$/fd/FD ] && echo leaked
echo done
)SH";
  std::string log = dir_.Path("log");
  // Each placeholder is replaced at its first occurrence, so LOG must stay the first "LOG" in the
  // script.
  script.replace(script.find("LOG"), 3, log);
  script.replace(script.find("FD"), 2, std::to_string(kInherited));
  WriteScript(bin_, "korvalin-probe", script);
  PathPrefix path(bin_);

  // "two words" must reach the script as one argument, as the expected "arg:two words" shows.
  EXPECT_EQ(WinExec("korvalin-probe one \"two words\" three", SW_SHOWMINNOACTIVE), kExecStarted);

  auto lines = WaitForMarkerLine(log, "done");
  // Closed before the assertion so a failure does not leave descriptor 50 open for later tests.
  close(kInherited);
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(*lines, (std::vector<std::string>{"arg:one", "arg:two words", "arg:three",
                                              "stdin:/dev/null", "session-leader", "done"}));
}

TEST_F(WinExecTest, GivesACodeBelow32WhenNothingCanBeStarted) {
  // Plain file and directory lack execute permission and give access denied; garbage is executable
  // but unreadable as a program; a path below a regular file gives path not found.
  std::string plain = dir_.Write("bin/plain-file", "not a program");  // not executable
  std::string garbage = dir_.Write("bin/garbage", "\x01\x02\x03\x04 not an executable format");
  chmod(garbage.c_str(), 0755);
  PathPrefix path(bin_);
  struct {
    std::string command_line;
    unsigned code;
  } cases[] = {
      {"korvalin-no-such-program WWW_GetWindowInfo", kExecFileNotFound},
      {"", kExecFileNotFound},
      {"   ", kExecFileNotFound},
      {"\"\" x", kExecFileNotFound},
      {plain, kExecAccessDenied},
      {dir_.Path("bin"), kExecAccessDenied},
      {garbage, kExecBadFormat},
      {dir_.Path("missing-dir/program"), kExecFileNotFound},
      {plain + "/below-a-file", kExecPathNotFound},
  };
  for (const auto& c : cases) {
    unsigned result = WinExec(c.command_line.c_str(), SW_SHOWMINNOACTIVE);
    EXPECT_EQ(result, c.code) << c.command_line;
    // Every failing case must also give a value below 32.
    EXPECT_LT(result, 32u);
  }
}

// PATH set to a value, or unset, for the life of the object.
class PathSetting {
 public:
  explicit PathSetting(const char* value) {
    // When PATH was unset, saved_ keeps "/usr/bin:/bin", so the destructor always sets PATH and
    // never unsets it.
    if (const char* old = getenv("PATH")) saved_ = old;
    if (value != nullptr)
      setenv("PATH", value, 1);
    else
      unsetenv("PATH");
  }
  ~PathSetting() { setenv("PATH", saved_.c_str(), 1); }
  PathSetting(const PathSetting&) = delete;
  PathSetting& operator=(const PathSetting&) = delete;

 private:
  std::string saved_ = "/usr/bin:/bin";
};

// A name is looked for where the C library's search looks: each PATH entry
// in turn, an empty entry meaning the current directory, the default path
// when PATH is unset; the code tells how the last place failed.
TEST_F(WinExecTest, LooksForTheProgramWhereTheCLibrarySearches) {
  // Makes the current directory a scratch one, where empty PATH entries find korvalin-in-cwd.
  WorkDir cwd;
  WriteScript(bin_, "korvalin-on-path", "exit 0\n");
  WriteScript(cwd.Path(), "korvalin-in-cwd", "exit 0\n");
  std::string file = dir_.Write("not-a-directory", "");
  struct {
    std::optional<std::string> path;  // none: unset
    std::string command_line;
    unsigned code;
  } cases[] = {
      {"/nonexistent:" + bin_, "korvalin-on-path", kExecStarted},
      {"/nonexistent", "korvalin-on-path", kExecFileNotFound},
      {std::nullopt, "korvalin-on-path", kExecFileNotFound},
      {std::nullopt, "true", kExecStarted},
      {"", "korvalin-in-cwd", kExecStarted},
      {"/nonexistent::/also-nonexistent", "korvalin-in-cwd", kExecStarted},
      {"/nonexistent:", "korvalin-in-cwd", kExecStarted},
      {"/nonexistent:", "korvalin-on-path", kExecFileNotFound},
      {file + ":" + bin_, "korvalin-missing", kExecFileNotFound},
      {bin_ + ":" + file, "korvalin-missing", kExecPathNotFound},
  };
  // The code reflects the last place tried: with bin_ then the file, the last lookup goes through
  // a regular file and gives path not found; with the order reversed it ends in bin_ and gives
  // file not found. "/nonexistent::/also-nonexistent" holds an empty middle entry, so the current
  // directory is searched.
  for (const auto& c : cases) {
    PathSetting path(c.path ? c.path->c_str() : nullptr);
    EXPECT_EQ(WinExec(c.command_line.c_str(), SW_SHOWMINNOACTIVE), c.code)
        << c.path.value_or("(unset)") << " " << c.command_line;
  }
  // Started scripts must end before the next test, so they are not taken for leftovers.
  ASSERT_TRUE(WaitUntilChildrenEnded(20));
}

TEST_F(WinExecTest, LeavesNoZombiesHoweverManyProgramsItStarts) {
  // Starts 200 programs without waiting, which would leave 200 zombies if none were collected.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(WinExec("true", SW_SHOWMINNOACTIVE), kExecStarted);
  ASSERT_TRUE(WaitUntilChildrenEnded(20));
  // The next call collects all of them; only its own program may be left
  // waiting once it ends.
  ASSERT_EQ(WinExec("true", SW_SHOWMINNOACTIVE), kExecStarted);
  ASSERT_TRUE(WaitUntilChildrenEnded(20));
  // At most one zombie: the last call's own program.
  EXPECT_LE(ZombieChildren(), 1);
}

}  // namespace
