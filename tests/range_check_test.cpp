// The range file as korvalin-check reports it: each line's block, error and
// warnings, and the blocks it reports against what the window loads.
#include "range_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Unit1_core.h"
#include "work_dir.h"

namespace {

using W = RangeWarning;

struct LineExpectation {
  int number;
  std::optional<std::string> error;  // the error box's text; none for a block
  std::set<RangeWarning> warnings;
};

struct RangeCase {
  const char* name;
  std::string file;
  std::vector<LineExpectation> lines;  // the lines with something to say
  int stop_line;
};

std::set<RangeWarning> Kinds(const RangeLineReport& line) {
  std::set<RangeWarning> kinds;
  for (const RangeNote& note : line.notes) kinds.insert(note.kind);
  return kinds;
}

const RangeCase kCases[] = {
    {"Clean", "10.0.0.0/8\n192.168.0.0/16\n172.16.0.0/12\n", {}, 0},
    {"NoSlash", "127.0.0.1\n", {{1, {}, {W::kNoSlash, W::kOctetCarried}}}, 0},
    {"NoSlashAfterAFullLine",
     "10.0.0.5/32\n127.0.0.1\n",
     {{2, {}, {W::kNoSlash, W::kOctetCarried, W::kNotFirstAddress}}},
     0},
    {"ShortAddress", "10.0.0/8\n", {{1, {}, {W::kOctetCarried}}}, 0},
    {"ShiftedBase", "10.1.2.3/8\n", {{1, {}, {W::kNotFirstAddress}}}, 0},
    {"PrefixTextLong", "10.0.0.0/123\n", {{1, {}, {W::kPrefixTextLong}}}, 0},
    {"TextAfterPrefix", "10.0.0.0/8 office\n", {{1, {}, {W::kPrefixTextLong}}}, 0},
    {"PrefixAbove32", "10.0.0.0/33\n", {{1, {}, {W::kPrefixAbove32}}}, 0},
    {"PrefixBelow0", "0.0.0.0/-8\n", {{1, {}, {W::kPrefixBelow0}}}, 0},
    // A "." after the slash ends a fifth number: no fraction gets that far.
    {"PrefixWithADot",
     "0.0.0.0/1.5\n",
     {{1, "'0.0.0.0/1.5' has more than four numbers ended by \".\" or \"/\"", {}}},
     1},
    {"OctetOutOfRange", "300.0.0.0/8\n", {{1, {}, {W::kOctetOutOfRange}}}, 0},
    {"SameBlockTwice", "10.0.0.0/8\n10.0.0.0/8\n", {{2, {}, {W::kSameBlock}}}, 0},
    {"InsideAnother", "10.0.0.0/8\n10.5.0.0/16\n", {{2, {}, {W::kInsideBlock}}}, 0},
    {"HoldsAnother", "10.5.0.0/16\n10.0.0.0/8\n", {{2, {}, {W::kHoldsBlock}}}, 0},
    {"Overlapping",
     "10.0.0.0/8\n9.255.0.0/15\n",
     {{2, {}, {W::kNotFirstAddress, W::kOverlapsBlock}}},
     0},
    {"SpaceAfterSlashStillLoads", "10.0.0.0/ 8\n", {}, 0},
    {"CrLfLinesLoadAlike", "10.0.0.0/8\r\n192.168.0.0/16\r\n", {}, 0},
    {"EmptyLine",
     "10.0.0.0/8\n\n192.168.0.0/16\n",
     {{2, "'' is not a valid floating point value.", {W::kBlankLine}}},
     2},
    {"LineOfBlanks",
     "   \n",
     {{1, "'  ' is not a valid floating point value.", {W::kBlankLine}}},
     1},
    {"TrailingEmptyLine",
     "10.0.0.0/8\n\n",
     {{2, "'' is not a valid floating point value.", {W::kBlankLine}}},
     2},
    {"HashComment",
     "# office\n10.0.0.0/8\n",
     {{1, "'# ' is not a valid floating point value.", {W::kCommentLike}}},
     1},
    {"SemicolonComment",
     "10.0.0.0/8\n; vpn 10.8.0.0/16\n",
     {{2, "'; vpn 10' is not a valid integer value.", {W::kCommentLike}}},
     2},
    {"ByteOrderMark",
     "\xEF\xBB\xBF"
     "10.0.0.0/8\n",
     {{1,
       "'\xEF\xBB\xBF"
       "10' is not a valid integer value.",
       {W::kByteOrderMark}}},
     1},
    {"SpaceBeforeSlash", "10.0.0.0 /8\n", {{1, "'0 ' is not a valid integer value.", {}}}, 1},
    {"EndsAtSlash", "10.0.0.0/\n", {{1, "'' is not a valid floating point value.", {}}}, 1},
    {"TooManyNumbers",
     "1.2.3.4.5/8\n",
     {{1, "'1.2.3.4.5/8' has more than four numbers ended by \".\" or \"/\"", {}}},
     1},
    // The lines after the first error are still checked, as the next start
    // would read them once it is mended.
    {"ErrorsAfterTheFirst",
     "x\n10.0.0.0/8\n\n",
     {{1, "'x' is not a valid floating point value.", {}},
      {3, "'' is not a valid floating point value.", {W::kBlankLine}}},
     1},
};

std::string FiftyLines(int count) {
  std::string file;
  for (int i = 0; i < count; ++i) file += "10." + std::to_string(i) + ".0.0/16\n";
  return file;
}

class RangeCheck : public ::testing::TestWithParam<RangeCase> {
 protected:
  WorkDir dir;
};

TEST_P(RangeCheck, ReportsEachLinesErrorAndWarnings) {
  const RangeCase& c = GetParam();
  dir.Write("Korvalin.txt", c.file);
  const RangeFileReport report = CheckRangeFile();
  EXPECT_FALSE(report.file_error);
  EXPECT_EQ(report.stop_line, c.stop_line);
  for (const RangeLineReport& line : report.lines) {
    auto expected = std::find_if(c.lines.begin(), c.lines.end(),
                                 [&](const LineExpectation& e) { return e.number == line.number; });
    const LineExpectation none{line.number, {}, {}};
    const LineExpectation& e = expected == c.lines.end() ? none : *expected;
    EXPECT_EQ(line.error, e.error) << "line " << line.number;
    EXPECT_EQ(line.block.has_value(), !e.error) << "line " << line.number;
    EXPECT_EQ(Kinds(line), e.warnings) << "line " << line.number;
    EXPECT_EQ(line.read_by_korvalin, c.stop_line == 0 || line.number <= c.stop_line);
  }
}

TEST_P(RangeCheck, ReportsTheBlocksTheWindowLoads) {
  dir.Write("Korvalin.txt", GetParam().file);
  const RangeFileReport report = CheckRangeFile();
  TForm1Core window;
  bool loaded = true;
  try {
    window.LoadRegionTable();
  } catch (const Exception&) {
    loaded = false;
  }
  EXPECT_EQ(report.Loads(), loaded);
  std::vector<RangeBlock> table;
  for (int i = 1; i <= window.RangeCount; ++i)
    table.push_back({window.RangeStart[i], window.RangeEnd[i]});
  EXPECT_EQ(report.LoadedBlocks(), table);
}

INSTANTIATE_TEST_SUITE_P(Files, RangeCheck, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RangeCheckLines, NumbersEveryLineAndKeepsItsText) {
  WorkDir dir;
  dir.Write("Korvalin.txt", "10.0.0.0/8\r\n127.0.0.1\n");
  const RangeFileReport report = CheckRangeFile();
  ASSERT_EQ(report.lines.size(), 2u);
  EXPECT_EQ(report.lines[0].number, 1);
  EXPECT_EQ(report.lines[0].text, "10.0.0.0/8");
  EXPECT_EQ(report.lines[1].number, 2);
  EXPECT_EQ(report.lines[1].text, "127.0.0.1");
}

TEST(RangeCheckLines, TheNoSlashWarningNamesThePrefixLengthRead) {
  WorkDir dir;
  dir.Write("Korvalin.txt", "127.0.0.1\n");
  const RangeFileReport report = CheckRangeFile();
  ASSERT_EQ(report.lines.size(), 1u);
  ASSERT_FALSE(report.lines[0].notes.empty());
  EXPECT_NE(report.lines[0].notes[0].text.find("\"12\""), std::string::npos)
      << report.lines[0].notes[0].text;
  // 127.0.0.0 (the last octet is the starting 0) with 2^20 addresses.
  EXPECT_EQ(BlockSize(*report.lines[0].block), 1048576.0L);
  EXPECT_EQ(AddressText(report.lines[0].block->start), "127.0.0.0");
}

TEST(RangeCheckLines, ComparisonsNameTheEarlierLine) {
  WorkDir dir;
  dir.Write("Korvalin.txt", "192.168.0.0/16\n10.0.0.0/8\n10.0.0.0/8\n");
  const RangeFileReport report = CheckRangeFile();
  ASSERT_EQ(report.lines.size(), 3u);
  ASSERT_EQ(report.lines[2].notes.size(), 1u);
  EXPECT_EQ(report.lines[2].notes[0].other_lines, std::vector<int>{2});
}

TEST(RangeCheckLines, OneNoteNamesEveryLineMetTheSameWay) {
  WorkDir dir;
  dir.Write("Korvalin.txt", "10.0.0.0/16\n10.1.0.0/16\n10.2.0.0/16\n10.0.0.0/8\n");
  const RangeFileReport report = CheckRangeFile();
  ASSERT_EQ(report.lines.size(), 4u);
  ASSERT_EQ(report.lines[3].notes.size(), 1u);
  EXPECT_EQ(report.lines[3].notes[0].kind, RangeWarning::kHoldsBlock);
  EXPECT_EQ(report.lines[3].notes[0].other_lines, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(report.lines[3].notes[0].text, "holds the blocks of lines 1, 2 and 3");
}

TEST(RangeCheckLines, FiftyLinesLoadAndTheFiftyFirstStopsLoading) {
  WorkDir dir;
  dir.Write("Korvalin.txt", FiftyLines(50));
  EXPECT_TRUE(CheckRangeFile().Loads());
  dir.Write("Korvalin.txt", FiftyLines(51));
  const RangeFileReport report = CheckRangeFile();
  EXPECT_EQ(report.stop_line, 51);
  EXPECT_EQ(report.lines[50].error, "More than 50 blocks in Korvalin.txt.");
}

TEST(RangeCheckLines, AFractionOfAPrefixLengthNeedsADecimalComma) {
  WorkDir dir;
  const char saved = DecimalSeparator;
  DecimalSeparator = ',';
  dir.Write("Korvalin.txt", "0.0.0.0/,5\n200.0.0.0/8,\n");
  const RangeFileReport report = CheckRangeFile();
  DecimalSeparator = saved;
  ASSERT_EQ(report.lines.size(), 2u);
  EXPECT_EQ(Kinds(report.lines[0]), std::set<RangeWarning>{W::kPrefixNotWhole});
  // "8," reads 8 where the separator is a comma.
  EXPECT_TRUE(report.lines[1].notes.empty());
  EXPECT_TRUE(report.Loads());
}

TEST(RangeCheckFile, AMissingFileIsTheErrorBoxOfItsOpen) {
  WorkDir dir;
  const RangeFileReport report = CheckRangeFile();
  ASSERT_TRUE(report.file_error);
  EXPECT_EQ(report.file_error->text, "File not found.");
  EXPECT_EQ(report.file_error->line, 0);
  EXPECT_FALSE(report.Loads());
  EXPECT_TRUE(report.LoadedBlocks().empty());
}

TEST(RangeCheckFile, ADirectoryInTheFilesPlaceIsDeniedAccess) {
  WorkDir dir;
  std::filesystem::create_directory(dir.Path("Korvalin.txt"));
  const RangeFileReport report = CheckRangeFile();
  ASSERT_TRUE(report.file_error);
  EXPECT_EQ(report.file_error->text, "File access denied.");
  EXPECT_FALSE(report.Loads());
}

TEST(RangeCheckFile, AnEmptyFileLoadsNoBlock) {
  WorkDir dir;
  dir.Write("Korvalin.txt", "");
  const RangeFileReport report = CheckRangeFile();
  EXPECT_TRUE(report.Loads());
  EXPECT_TRUE(report.lines.empty());
}

struct AddressCase {
  Extended value;
  const char* text;
};

class AddressTexts : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressTexts, WriteADottedQuadWhereOneFits) {
  EXPECT_EQ(AddressText(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, AddressTexts,
                         ::testing::Values(AddressCase{0, "0.0.0.0"},
                                           AddressCase{167772161, "10.0.0.1"},
                                           AddressCase{4294967295.0L, "255.255.255.255"},
                                           AddressCase{4294967296.0L, "address value 4294967296"},
                                           AddressCase{-1, "address value -1"},
                                           AddressCase{0.5L, "address value 0.5"}));

struct SizeCase {
  RangeBlock block;
  Extended size;
};

class BlockSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(BlockSizes, CountTheWholeAddressesInTheBlock) {
  EXPECT_EQ(BlockSize(GetParam().block), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Blocks, BlockSizes,
                         ::testing::Values(SizeCase{{10, 11}, 1}, SizeCase{{10, 10.5L}, 1},
                                           SizeCase{{0, 4294967296.0L}, 4294967296.0L},
                                           SizeCase{{0, 1.5L}, 2}));

}  // namespace
