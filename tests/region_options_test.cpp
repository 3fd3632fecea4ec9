// korvalin-region's command line: the options read, and every wrong one
// refused with what is wrong, without printing or exiting.
#include "region_options.h"

#include <gtest/gtest.h>

namespace {

// Parses, requires that nothing is refused and that the request is kRun, then returns the options.
// It uses EXPECT, so a failure is reported and the test goes on with whatever was parsed.
RegionOptions Read(const std::vector<std::string>& args) {
  const flags::CommandLine<RegionOptions> line = ParseRegionOptions(args);
  EXPECT_FALSE(line.Refused()) << line.refusal;
  EXPECT_EQ(line.request, flags::Request::kRun);
  return line.options;
}

TEST(RegionOptions, DefaultsWeighAFalseInsideAboveAFalseOutside) {
  const RegionOptions options = Read({});
  EXPECT_EQ(options.blocks, 50);
  EXPECT_FALSE(options.country);
  EXPECT_GT(options.weights.false_inside, options.weights.false_outside);
  EXPECT_FALSE(options.quiet);
  EXPECT_FALSE(options.output);
  EXPECT_TRUE(options.files.empty());
}

// Both "--name value" and "--name=value" are read. The country is upper-cased. A lone "-" is a
// file, and "--" ends the options, so the "--blocks" after it is a file. An output of "-" gives no
// output name, while "-Korvalin.txt" after -o is taken as a name.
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
  EXPECT_EQ(ParseRegionOptions({"-h"}).request, flags::Request::kHelp);
  // A --version after a file and before an unknown option still yields kVersion rather than a
  // refusal.
  EXPECT_EQ(ParseRegionOptions({"a", "--version", "--bad"}).request, flags::Request::kVersion);
}

// One refused command line and a substring its refusal must contain.
struct Wrong {
  std::vector<std::string> args;
  const char* says;
};

// Blocks run from 1 to 50 and both weights from 1 to 1000000. A number with a leading blank or a
// plus sign is refused, as are an unknown option, a value given to a flag and a missing value.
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
    {{"--quiet=yes"}, "--quiet takes no value"},
    {{"--blocks", " 7"}, "not \" 7\""},
    {{"--blocks=+7"}, "not \"+7\""},
    {{"--output="}, "--output takes the name of the range file"},
    {{"-o"}, "-o needs a value"},
};

TEST(RegionOptions, AWrongOptionSaysWhatIsWrong) {
  for (const Wrong& wrong : kWrong) {
    // The trace names only the first argument, so rows that share one, such as the several
    // starting with --blocks, are told apart by the refusal printed on failure.
    SCOPED_TRACE(wrong.args[0]);
    const flags::CommandLine<RegionOptions> line = ParseRegionOptions(wrong.args);
    // An ASSERT inside the loop ends the whole test at the first row that is not refused.
    ASSERT_TRUE(line.Refused());
    EXPECT_NE(line.refusal.find(wrong.says), std::string::npos) << line.refusal;
  }
}

}  // namespace
