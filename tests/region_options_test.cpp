// korvalin-region's command line: the options read, and every wrong one
// refused with what is wrong, without printing or exiting.
#include "region_options.h"

#include <gtest/gtest.h>

namespace {

RegionOptions Read(const std::vector<std::string>& args) {
  const auto parsed = ParseRegionOptions(args);
  if (const flags::FlagError* error = std::get_if<flags::FlagError>(&parsed)) {
    ADD_FAILURE() << error->message;
    return {};
  }
  return std::get<RegionOptions>(parsed);
}

TEST(RegionOptions, DefaultsWeighAFalseInsideAboveAFalseOutside) {
  const RegionOptions options = Read({});
  EXPECT_EQ(options.action, RegionOptions::Action::kRun);
  EXPECT_EQ(options.blocks, 50);
  EXPECT_FALSE(options.country);
  EXPECT_GT(options.weights.false_inside, options.weights.false_outside);
  EXPECT_FALSE(options.quiet);
  EXPECT_FALSE(options.output);
  EXPECT_TRUE(options.files.empty());
}

TEST(RegionOptions, ReadsEveryOptionInBothSpellingsAndTheFiles) {
  const RegionOptions options =
      Read({"--blocks", "7", "--country=se", "a.txt", "--false-inside-weight=3",
            "--false-outside-weight", "1000000", "-q", "-", "--", "--blocks"});
  EXPECT_EQ(options.blocks, 7);
  EXPECT_EQ(options.country, "SE");
  EXPECT_EQ(options.weights.false_inside, 3u);
  EXPECT_EQ(options.weights.false_outside, 1000000u);
  EXPECT_TRUE(options.quiet);
  EXPECT_EQ(options.files, (std::vector<std::string>{"a.txt", "-", "--blocks"}));
  EXPECT_EQ(Read({"--output=Korvalin.txt"}).output, "Korvalin.txt");
  EXPECT_EQ(Read({"-o", "-Korvalin.txt"}).output, "-Korvalin.txt");
  EXPECT_EQ(Read({"-o", "-"}).output, std::nullopt);
  EXPECT_EQ(Read({"-h"}).action, RegionOptions::Action::kHelp);
  EXPECT_EQ(Read({"a", "--version", "--bad"}).action, RegionOptions::Action::kVersion);
}

struct Wrong {
  std::vector<std::string> args;
  const char* says;
};

const Wrong kWrong[] = {
    {{"--blocks", "0"}, "from 1 to 50"},
    {{"--blocks", "51"}, "from 1 to 50"},
    {{"--blocks=5x"}, "not \"5x\""},
    {{"--blocks"}, "--blocks needs a value"},
    {{"--country", "SWE"}, "two-letter"},
    {{"--country", "S1"}, "two-letter"},
    {{"--false-inside-weight", "0"}, "from 1 to 1000000"},
    {{"--false-outside-weight", "1000001"}, "from 1 to 1000000"},
    {{"--false-outside-weight", "-1"}, "from 1 to 1000000"},
    {{"--weight", "3"}, "unknown option --weight"},
    {{"-x"}, "unknown option -x"},
    {{"--output="}, "--output takes the name of the range file"},
    {{"-o"}, "-o needs a value"},
};

TEST(RegionOptions, AWrongOptionSaysWhatIsWrong) {
  for (const Wrong& wrong : kWrong) {
    SCOPED_TRACE(wrong.args[0]);
    const auto parsed = ParseRegionOptions(wrong.args);
    const flags::FlagError* error = std::get_if<flags::FlagError>(&parsed);
    ASSERT_TRUE(error);
    EXPECT_NE(error->message.find(wrong.says), std::string::npos) << error->message;
  }
}

}  // namespace
