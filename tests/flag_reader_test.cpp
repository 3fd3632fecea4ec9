// flags::FlagReader: what a parser built on it reads from each command line.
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

}  // namespace
