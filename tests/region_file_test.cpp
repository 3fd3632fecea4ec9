// The range file korvalin-region writes, read back by Korvalin's own
// loader and by korvalin-check: every block as meant, nothing to warn of.
#include "region_file.h"

#include <gtest/gtest.h>

#include <random>

#include "Unit1.h"
#include "range_check.h"
#include "region_outcome.h"
#include "work_dir.h"

namespace {

// Loads `blocks` written as a range file with Korvalin's loader and
// korvalin-check's reading, and expects both to read them as meant.
void ExpectReadAsMeant(const std::vector<CidrBlock>& blocks) {
  const std::string text = RangeFileText(blocks);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.find("\n\n"), std::string::npos);
  EXPECT_TRUE(text.empty() || (text.back() == '\n' && text.front() != '\n'));

  WorkDir dir;
  dir.Write("Korvalin.txt", text);
  TForm1Core table;
  table.LoadRegionTable();
  ASSERT_EQ(table.RangeCount, static_cast<int>(blocks.size()));
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    EXPECT_EQ(table.RangeStart[static_cast<int>(i) + 1], static_cast<Extended>(blocks[i].base));
    EXPECT_EQ(table.RangeEnd[static_cast<int>(i) + 1], static_cast<Extended>(blocks[i].Run().end));
  }

  const RangeFileReport report = CheckRangeFile();
  EXPECT_TRUE(report.Loads());
  for (const RangeLineReport& line : report.lines)
    for (const RangeNote& note : line.notes)
      ADD_FAILURE() << "line " << line.number << " \"" << line.text << "\": " << note.text;
}

// The prefixes Korvalin reads with care: none at all, one digit, the
// largest, and the ends of the address space.
TEST(RegionFile, KorvalinReadsEveryPrefixLengthAsMeant) {
  ExpectReadAsMeant({{0, 0}});
  ExpectReadAsMeant({{0, 1}, {0x80000000, 1}});
  std::vector<CidrBlock> every_length;
  for (int prefix = 1; prefix <= 32; ++prefix)
    every_length.push_back({static_cast<std::uint32_t>(0xFFFFFFFFull << (33 - prefix)), prefix});
  every_length.push_back({0xFFFFFFFF, 32});
  ExpectReadAsMeant(every_length);
  ExpectReadAsMeant({{0, 32}, {0x0A000000, 8}, {0xFFFFFFFF, 32}});
  ExpectReadAsMeant({});
}

// What the tool writes for random regions, 50 blocks at most, loads as is.
TEST(RegionFile, TheBestBlocksOfRandomRegionsLoadAsWritten) {
  std::mt19937 random(50);
  for (int round = 0; round < 10; ++round) {
    std::vector<AddressRun> runs;
    for (int i = 0; i < 200; ++i) {
      const std::uint64_t begin = random();
      runs.push_back({begin, std::min(kAddressCount, begin + 1 + random() % 100000)});
    }
    const RegionOutcome outcome = MakeRegionOutcome(runs, runs.size(), 0, 50, {10, 1});
    ASSERT_EQ(outcome.written.blocks.size(), 50u);
    ExpectReadAsMeant(outcome.written.blocks);
  }
}

}  // namespace
