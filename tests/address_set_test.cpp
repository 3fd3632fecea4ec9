// Sets of addresses as runs: their union, the exact blocks of a set, and
// one set less another, against address-by-address models.
#include "address_set.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

std::set<std::uint64_t> Addresses(const std::vector<AddressRun>& runs) {
  std::set<std::uint64_t> addresses;
  for (const AddressRun& run : runs)
    for (std::uint64_t a = run.begin; a < run.end; ++a) addresses.insert(a);
  return addresses;
}

std::vector<AddressRun> RandomRuns(std::mt19937& random, int count, std::uint64_t base) {
  std::vector<AddressRun> runs;
  for (int i = 0; i < count; ++i) {
    const std::uint64_t begin = base + random() % 1000;
    runs.push_back({begin, begin + random() % 60});
  }
  return runs;
}

TEST(AddressSet, MergeKeepsTheUnionSortedApartAndNotTouching) {
  std::mt19937 random(1);
  for (int round = 0; round < 50; ++round) {
    const std::vector<AddressRun> runs = RandomRuns(random, 1 + round % 20, 0x0A000000);
    const std::vector<AddressRun> merged = MergeRuns(runs);
    EXPECT_EQ(Addresses(merged), Addresses(runs));
    for (std::size_t i = 1; i < merged.size(); ++i) EXPECT_LT(merged[i - 1].end, merged[i].begin);
    for (const AddressRun& run : merged) EXPECT_GT(run.Size(), 0u);
  }
}

// The fewest blocks: each aligned address range of the set is either a
// block or split in two halves, so the fewest blocks of a set inside a
// block is one when it is all of it, else the sum over both halves.
std::size_t FewestBlocks(const std::set<std::uint64_t>& set, std::uint64_t base, int prefix) {
  const std::uint64_t size = std::uint64_t{1} << (32 - prefix);
  std::size_t held = 0;
  for (auto it = set.lower_bound(base); it != set.end() && *it < base + size; ++it) ++held;
  if (held == 0) return 0;
  if (held == size) return 1;
  return FewestBlocks(set, base, prefix + 1) + FewestBlocks(set, base + size / 2, prefix + 1);
}

TEST(AddressSet, ExactBlocksAreAlignedAndTheFewestThatWriteTheSet) {
  std::mt19937 random(2);
  for (int round = 0; round < 50; ++round) {
    const std::vector<AddressRun> merged = MergeRuns(RandomRuns(random, 1 + round % 7, 0x0A000000));
    const std::vector<CidrBlock> blocks = ExactBlocks(merged);
    std::vector<AddressRun> written;
    for (const CidrBlock& block : blocks) {
      EXPECT_EQ(block.base % block.Size(), 0u);
      written.push_back(block.Run());
    }
    EXPECT_EQ(Addresses(written), Addresses(merged));
    EXPECT_EQ(blocks.size(), FewestBlocks(Addresses(merged), 0x0A000000, 21));
  }
}

TEST(AddressSet, ExactBlocksAtTheEdgesOfTheSpace) {
  EXPECT_EQ(ExactBlocks({{0, kAddressCount}}), (std::vector<CidrBlock>{{0, 0}}));
  EXPECT_EQ(ExactBlocks({{kAddressCount - 1, kAddressCount}}),
            (std::vector<CidrBlock>{{0xFFFFFFFF, 32}}));
  EXPECT_EQ(ExactBlocks({{1, kAddressCount}}).size(), 32u);
  // 10.0.0.5, 1000 addresses: the start unaligned, the count no power of two.
  EXPECT_EQ(ExactBlocks({{0x0A000005, 0x0A000005 + 1000}}).size(), 15u);
}

TEST(AddressSet, MinusLeavesTheAddressesOfOneNotInTheOther) {
  std::mt19937 random(3);
  for (int round = 0; round < 50; ++round) {
    const std::vector<AddressRun> a = MergeRuns(RandomRuns(random, 1 + round % 9, 500));
    const std::vector<AddressRun> b = MergeRuns(RandomRuns(random, 1 + round % 5, 500));
    std::set<std::uint64_t> expected;
    for (std::uint64_t address : Addresses(a))
      if (!Addresses(b).count(address)) expected.insert(address);
    const std::vector<AddressRun> rest = RunsMinus(a, b);
    EXPECT_EQ(Addresses(rest), expected);
    EXPECT_EQ(AddressTotal(rest), expected.size());
    EXPECT_EQ(MergeRuns(rest), rest) << "pieces out of order or touching";
  }
}

}  // namespace
