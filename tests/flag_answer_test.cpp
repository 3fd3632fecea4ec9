// What every tool's main prints for the help, the version and a refused
// command line, and what it leaves to main.
#include "flag_answer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "written_file.h"

namespace {

// One call to flags::Respond and what it must give back: an exit code, or none when main is left
// to run the tool, and the exact text written to each stream.
struct AnswerCase {
  const char* what;
  flags::Request request;
  std::string refusal;
  std::optional<int> exit_code;
  std::string out;
  std::string err;
};

const std::string kHelp = "usage: tool [--name N]\n\nDoes a thing.\n";

// Help and version exit with 0 and write only to out. A refusal exits with 2 and writes one line
// to err, prefixed with the tool's name and ending with a pointer to --help.
const AnswerCase kCases[] = {
    {"the help", flags::Request::kHelp, "", 0, kHelp, ""},
    {"the version", flags::Request::kVersion, "", 0, "tool " KORVALIN_VERSION "\n", ""},
    {"a refusal, in one line", flags::Request::kRun, "unknown option --x", 2, "",
     "tool: unknown option --x (try tool --help)\n"},
    {"a run", flags::Request::kRun, "", std::nullopt, "", ""},
};

TEST(FlagAnswer, HelpAndVersionOnStdoutARefusalOnStderr) {
#ifndef _WIN32
  setenv("LC_ALL", "C.UTF-8", 1);
#endif
  for (const AnswerCase& c : kCases) {
    SCOPED_TRACE(c.what);
    // These are made anew in each pass, so no case's text carries into the next.
    const WrittenFile out, err;
    EXPECT_EQ(flags::Respond("tool", c.request, c.refusal, kHelp, out.get(), err.get()),
              c.exit_code);
    EXPECT_EQ(out.Text(), c.out);
    EXPECT_EQ(err.Text(), c.err);
  }
}

}  // namespace
