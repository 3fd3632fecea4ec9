// Where the tools write for a person: when text takes colour, how a console
// that colours by attributes is given it, and what a file gets.
#include "terminal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "written_file.h"

namespace {

struct ColourCase {
  const char* what;
  StreamKind kind;
  const char* no_color;
  const char* term;
  bool colour;
};

const StreamKind kScreen{true, true, "UTF-8"};

const ColourCase kColourCases[] = {
    {"a terminal that shows colour", kScreen, nullptr, "xterm", true},
    {"no TERM at all (a Windows console)", kScreen, nullptr, nullptr, true},
    {"a file or pipe", {false, false, "UTF-8"}, nullptr, nullptr, false},
    {"a console whose attributes cannot be set", {true, false, "UTF-8"}, nullptr, nullptr, false},
    {"NO_COLOR set", kScreen, "1", "xterm", false},
    {"NO_COLOR set to anything", kScreen, "no", nullptr, false},
    {"NO_COLOR set empty counts as unset", kScreen, "", "xterm", true},
    {"TERM dumb", kScreen, nullptr, "dumb", false},
    {"TERM dumber is no dumb", kScreen, nullptr, "dumber", true},
};

TEST(Terminal, ColourOnlyWhereItShowsAndIsWanted) {
  for (const ColourCase& c : kColourCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TakesColour(c.kind, c.no_color, c.term), c.colour);
  }
}

namespace attribute = console_attribute;

// The console's own, as cmd.exe starts: light grey on blue, to see that the
// background is always kept.
constexpr std::uint16_t kPlain = 0x17;
constexpr std::uint16_t kBackground = 0x10;

struct RunsCase {
  const char* what;
  std::string text;
  std::vector<ConsoleRun> runs;
};

const RunsCase kRunsCases[] = {
    {"plain text", "Korvalin.txt: 4 blocks\n", {{"Korvalin.txt: 4 blocks\n", kPlain}}},
    {"nothing", "", {}},
    {"the check's error",
     "Korvalin.txt:2: \x1b[1;31merror:\x1b[0m not a block\n",
     {{"Korvalin.txt:2: ", kPlain},
      {"error:", kBackground | attribute::kRed | attribute::kIntensity},
      {" not a block\n", kPlain}}},
    {"the verdicts",
     "\x1b[32m\xD0\x92\xD0\x9D\x1b[0m / \x1b[31m\xD0\x92\xD0\x9D\x1b[0m",
     {{"\xD0\x92\xD0\x9D", kBackground | attribute::kGreen},
      {" / ", kPlain},
      {"\xD0\x92\xD0\x9D", kBackground | attribute::kRed}}},
    {"a warning", "\x1b[33mwarning:\x1b[0m", {{"warning:", kBackground | 0x6}}},
    {"codes add up, 22 and 39 undo theirs",
     "\x1b[1ma\x1b[34mb\x1b[22mc\x1b[39md",
     {{"a", kPlain | attribute::kIntensity},
      {"b", kBackground | attribute::kBlue | attribute::kIntensity},
      {"c", kBackground | attribute::kBlue},
      {"d", kPlain}}},
    {"an empty code is 0", "\x1b[31ma\x1b[mb", {{"a", kBackground | 0x4}, {"b", kPlain}}},
    {"codes with nothing between them", "\x1b[31m\x1b[0m\x1b[32mx", {{"x", kBackground | 0x2}}},
    {"runs of the same attributes are one", "a\x1b[0mb", {{"ab", kPlain}}},
    {"unknown codes change nothing", "\x1b[4;99999999999ma", {{"a", kPlain}}},
    {"an escape that is no colour code stays", "a\x1b[2Jb\x1b[", {{"a\x1b[2Jb\x1b[", kPlain}}},
};

TEST(Terminal, AConsoleGetsColourCodesAsItsAttributes) {
  for (const RunsCase& c : kRunsCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ConsoleRuns(c.text, kPlain), c.runs);
  }
}

// The only colours the tools write, on a console's plain white on black:
// each the colour a person expects.
TEST(Terminal, TheToolsColoursOnAPlainConsole) {
  const std::uint16_t white = 0x7;
  EXPECT_EQ(ConsoleRuns("\x1b[32mx", white)[0].attributes, 0x2);            // green
  EXPECT_EQ(ConsoleRuns("\x1b[31mx", white)[0].attributes, 0x4);            // red
  EXPECT_EQ(ConsoleRuns("\x1b[1;31mx", white)[0].attributes, 0xC);          // bright red
  EXPECT_EQ(ConsoleRuns("\x1b[33mx", white)[0].attributes, 0x6);            // yellow
  EXPECT_EQ(ConsoleRuns("\x1b[32mx\x1b[0my", white)[1].attributes, white);  // back to plain
}

// A file is no screen: no colour, and the text as it is, in UTF-8 (the
// locale's set on Linux, here UTF-8).
TEST(Terminal, AFileGetsPlainUtf8) {
#ifndef _WIN32
  setenv("LC_ALL", "C.UTF-8", 1);
#endif
  const WrittenFile file;
  const Terminal terminal(file.get());
  EXPECT_FALSE(terminal.Colour());
  const std::string text = "The window shows: 10.0.0.1  \xD0\x92\xD0\x9D\xD0\x95\n";
  terminal.Write(text);
  EXPECT_EQ(file.Text(), text);
}

}  // namespace
