// flags::FlagReader and flags::Read: what a parser built on them reads from
// each command line.
#include "flag_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What a parser that knows one flag with a value, "--name", reads: each
// argument taken, "--name=VALUE" for the flag and its value, or "error:"
// and the error, after which it stops.
std::vector<std::string> Read(flags::FlagReader& reader) {
  std::vector<std::string> read;
  while (!reader.Done()) {
    const std::string argument = reader.Take();
    if (argument != "--name") {
      read.push_back(argument);
      continue;
    }
    flags::FlagValue value = reader.ValueOf(argument);
    if (const flags::FlagError* error = std::get_if<flags::FlagError>(&value)) {
      read.push_back("error:" + error->message);
      break;
    }
    read.push_back(argument + "=" + std::get<std::string>(value));
  }
  return read;
}

struct ReadCase {
  std::vector<std::string> args;
  std::vector<std::string> read;
};

const ReadCase kCases[] = {
    {{}, {}},
    {{"--name", "x"}, {"--name=x"}},
    {{"--name"}, {"error:--name needs a value"}},
    // A value is the next argument whatever it looks like.
    {{"--name", "--other"}, {"--name=--other"}},
    {{"--name", "-"}, {"--name=-"}},
    {{"--name", ""}, {"--name="}},
    {{"a", "--name", "b", "c"}, {"a", "--name=b", "c"}},
    {{"--name", "--name", "--name"}, {"--name=--name", "error:--name needs a value"}},
    {{"--other", "--name"}, {"--other", "error:--name needs a value"}},
};

TEST(FlagReader, ReadsEachCommandLineFrontToBack) {
  for (const ReadCase& line : kCases) {
    std::string shown;
    for (const std::string& arg : line.args) shown += " [" + arg + "]";
    SCOPED_TRACE(shown);
    flags::FlagReader reader(line.args);
    EXPECT_EQ(Read(reader), line.read);
    EXPECT_TRUE(reader.Done());
  }
}

TEST(FlagReader, ReadsArgvWithoutTheProgramsName) {
  std::string words[] = {"program", "--name", "x", "y"};
  char* argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data(), nullptr};
  flags::FlagReader reader(4, argv);
  EXPECT_EQ(Read(reader), (std::vector<std::string>{"--name=x", "y"}));

  // A system may start a program with no argv[0] at all.
  flags::FlagReader empty(0, argv + 4);
  EXPECT_TRUE(empty.Done());
  flags::FlagReader name_only(1, argv);
  EXPECT_TRUE(name_only.Done());
}

// A tool's table as the tools write theirs: a value option with a short
// name, a switch, an option whose value may be refused, and the operands.
struct Sample {
  std::string name = "default";
  bool quiet = false;
  std::string even;
  std::vector<std::string> operands;
};

const flags::Option<Sample> kSampleTable[] = {
    {"--name", "-n", flags::Takes::kValue,
     [](Sample& sample, const std::string& value) -> flags::Refusal {
       sample.name = value;
       return std::nullopt;
     }},
    {"--quiet", "-q", flags::Takes::kNothing,
     [](Sample& sample, const std::string& value) -> flags::Refusal {
       EXPECT_EQ(value, "") << "a switch is given no value";
       sample.quiet = true;
       return std::nullopt;
     }},
    {"--even", nullptr, flags::Takes::kValue,
     [](Sample& sample, const std::string& value) -> flags::Refusal {
       if (value.size() % 2 != 0) return "--even takes an even length, not \"" + value + "\"";
       sample.even = value;
       return std::nullopt;
     }},
};

flags::Refusal TakeOperand(Sample& sample, const std::string& operand) {
  if (operand == "bad") return std::string("no bad operand");
  sample.operands.push_back(operand);
  return std::nullopt;
}

// What a command line read against the sample table asks for, in one line:
// "help", "version", "refused: WHY", or the options it set.
std::string Summary(const std::vector<std::string>& args, bool operands) {
  const flags::CommandLine<Sample> line =
      flags::Read(args, kSampleTable, Sample(), operands ? TakeOperand : nullptr);
  if (line.Refused()) {
    EXPECT_EQ(line.request, flags::Request::kRun);
    return "refused: " + line.refusal;
  }
  if (line.request == flags::Request::kHelp) return "help";
  if (line.request == flags::Request::kVersion) return "version";
  std::string summary = "name=" + line.options.name;
  if (line.options.quiet) summary += " quiet";
  if (!line.options.even.empty()) summary += " even=" + line.options.even;
  for (const std::string& operand : line.options.operands) summary += " [" + operand + "]";
  return summary;
}

struct TableCase {
  std::vector<std::string> args;
  std::string summary;           // with an operand reader
  std::string without_operands;  // without one ("" for the same)
};

const TableCase kTableCases[] = {
    {{}, "name=default", ""},
    {{"--name", "x"}, "name=x", ""},
    {{"--name=x"}, "name=x", ""},
    {{"-n", "x"}, "name=x", ""},
    {{"-n=x"}, "name=x", ""},
    {{"--name="}, "name=", ""},
    {{"--name=a=b"}, "name=a=b", ""},
    {{"--name", "--quiet"}, "name=--quiet", ""},  // a value is whatever follows
    {{"--name", "-"}, "name=-", ""},
    {{"--name"}, "refused: --name needs a value", ""},
    {{"--quiet", "-q"}, "name=default quiet", ""},
    {{"--quiet=yes"}, "refused: --quiet takes no value", ""},
    {{"--even", "ab"}, "name=default even=ab", ""},
    {{"--even=abc"}, "refused: --even takes an even length, not \"abc\"", ""},
    {{"--nam", "x"}, "refused: unknown option --nam", ""},
    {{"--bogus=3"}, "refused: unknown option --bogus", ""},
    {{"-x"}, "refused: unknown option -x", ""},
    {{"--help"}, "help", ""},
    {{"-h"}, "help", ""},
    {{"--version"}, "version", ""},
    {{"--help=1"}, "refused: --help takes no value", ""},
    // The help or the version stops the reading: what follows is not read.
    {{"--help", "--bogus"}, "help", ""},
    {{"a", "--version", "--name"}, "version", "refused: unknown argument a"},
    {{"--bogus", "--help"}, "refused: unknown option --bogus", ""},
    {{"a", "-", ""}, "name=default [a] [-] []", "refused: unknown argument a"},
    {{"-q", "a", "--name", "y", "b"}, "name=y quiet [a] [b]", "refused: unknown argument a"},
    {{"--", "--name", "-q"}, "name=default [--name] [-q]", "refused: unknown argument --name"},
    {{"--"}, "name=default", ""},
    {{"bad", "--help"}, "refused: no bad operand", "refused: unknown argument bad"},
};

TEST(FlagReader, ReadsACommandLineAgainstATable) {
  for (const TableCase& line : kTableCases) {
    std::string shown;
    for (const std::string& arg : line.args) shown += " [" + arg + "]";
    SCOPED_TRACE(shown);
    EXPECT_EQ(Summary(line.args, true), line.summary);
    EXPECT_EQ(Summary(line.args, false),
              line.without_operands.empty() ? line.summary : line.without_operands);
  }
}

TEST(FlagReader, ArgumentsLeaveOutTheProgramsName) {
  std::string words[] = {"program", "--name", "x"};
  char* argv[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
  EXPECT_EQ(flags::Arguments(3, argv), (std::vector<std::string>{"--name", "x"}));
  EXPECT_EQ(flags::Arguments(1, argv), std::vector<std::string>());
  EXPECT_EQ(flags::Arguments(0, argv + 3), std::vector<std::string>());
}

}  // namespace
