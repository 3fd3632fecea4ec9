// The optimiser against an exhaustive search of every choice of at most N
// blocks on small universes, where each address is a bit and the cost of a
// choice is counted address by address.
#include "block_optimiser.h"

#include <gtest/gtest.h>

#include <bitset>
#include <random>
#include <string>
#include <vector>

namespace {

// Universes sit at a base where they are a block themselves; a block larger
// than the universe only adds addresses outside the set, so the search
// keeps to blocks inside it.
constexpr std::uint32_t kUniverseBase = 0xC0000200;  // 192.0.2.0
constexpr int kMostBits = 256;
using Addresses = std::bitset<kMostBits>;

struct Universe {
  int bits;  // 2^bits addresses: 6 for a /26, 8 for a /24
  int Size() const { return 1 << bits; }
};

struct Best {
  std::uint64_t cost;
  int blocks;
};

std::uint64_t Cost(const Addresses& set, const Addresses& covered, Weights weights) {
  return weights.false_inside * (covered & ~set).count() +
         weights.false_outside * (set & ~covered).count();
}

// A block of the universe and what it changes in the cost when it is
// written: its outside addresses become false insides, its inside ones are
// no longer left outside. Blocks that are apart change the cost each by its
// own amount.
struct Candidate {
  int start;
  int size;
  std::int64_t change;
  std::size_t next = 0;  // the first candidate that starts after this one ends
};

std::vector<Candidate> Candidates(const Universe& universe, const Addresses& set, Weights weights) {
  std::vector<Candidate> candidates;
  for (int start = 0; start < universe.Size(); ++start)
    for (int size = 1; start + size <= universe.Size() && start % size == 0; size *= 2) {
      std::int64_t inside = 0;
      for (int a = start; a < start + size; ++a) inside += set[a];
      candidates.push_back({start, size,
                            static_cast<std::int64_t>(weights.false_inside) * (size - inside) -
                                static_cast<std::int64_t>(weights.false_outside) * inside});
    }
  // By start, so a search goes on from where the last block ended.
  std::vector<std::size_t> first_at(universe.Size() + 1, candidates.size());
  for (std::size_t i = candidates.size(); i-- > 0;) first_at[candidates[i].start] = i;
  for (Candidate& candidate : candidates)
    candidate.next = first_at[candidate.start + candidate.size];
  return candidates;
}

// Every set of at most `budget` blocks, pairwise apart, in address order:
// the next block starts where the last ended or later. Nested blocks say
// no more than the outer one, so they need no search of their own.
void Search(const std::vector<Candidate>& candidates, std::size_t from, int budget,
            std::int64_t cost, int used, Best& best) {
  const auto as_cost = static_cast<std::uint64_t>(cost);
  if (as_cost < best.cost || (as_cost == best.cost && used < best.blocks)) best = {as_cost, used};
  if (budget == 0) return;
  for (std::size_t i = from; i < candidates.size(); ++i)
    Search(candidates, candidates[i].next, budget - 1, cost + candidates[i].change, used + 1, best);
}

Best Exhaustive(const Universe& universe, const Addresses& set, int most_blocks, Weights weights) {
  Best best{~std::uint64_t{0}, 0};
  const std::int64_t nothing_written =
      static_cast<std::int64_t>(weights.false_outside * set.count());
  Search(Candidates(universe, set, weights), 0, most_blocks, nothing_written, 0, best);
  return best;
}

std::vector<AddressRun> RunsOf(const Universe& universe, const Addresses& set) {
  std::vector<AddressRun> runs;
  for (int a = 0; a < universe.Size(); ++a) {
    if (!set[a]) continue;
    const std::uint64_t address = kUniverseBase + static_cast<std::uint64_t>(a);
    if (!runs.empty() && runs.back().end == address)
      ++runs.back().end;
    else
      runs.push_back({address, address + 1});
  }
  return runs;
}

// Checks the optimiser's choice for `set`: its blocks are aligned, apart,
// at most N, cost what it says, and reach the search's least cost with its
// fewest blocks.
void ExpectBest(const Universe& universe, const Addresses& set, int most_blocks, Weights weights) {
  const BlockChoice choice = BestBlocks(RunsOf(universe, set), most_blocks, weights);
  Addresses covered;
  std::uint64_t last_end = 0;
  for (const CidrBlock& block : choice.blocks) {
    ASSERT_EQ(block.base % block.Size(), 0u) << "an unaligned block";
    ASSERT_GE(block.base, last_end) << "blocks out of order or overlapping";
    ASSERT_GE(block.base, kUniverseBase);
    ASSERT_LE(block.Run().end, kUniverseBase + static_cast<std::uint64_t>(universe.Size()));
    last_end = block.Run().end;
    for (std::uint64_t a = block.base; a < block.Run().end; ++a) covered.set(a - kUniverseBase);
  }
  ASSERT_LE(static_cast<int>(choice.blocks.size()), most_blocks);
  EXPECT_EQ(choice.cost, Cost(set, covered, weights)) << "the cost told is not the blocks'";
  const Best best = Exhaustive(universe, set, most_blocks, weights);
  EXPECT_EQ(choice.cost, best.cost);
  EXPECT_EQ(static_cast<int>(choice.blocks.size()), best.blocks);
}

Addresses SetOf(std::initializer_list<std::pair<int, int>> ranges) {  // inclusive
  Addresses set;
  for (const auto& [first, last] : ranges)
    for (int a = first; a <= last; ++a) set.set(a);
  return set;
}

struct Case {
  const char* name;
  Universe universe;
  Addresses set;
  int most_blocks;
  Weights weights;
};

// Sets where a greedy merge of neighbours, or a choice made one level at a
// time, goes wrong, or where the weights turn the answer round.
const Case kCases[] = {
    // Two /25 less one address each: one /24 calls 2 outside addresses
    // inside; leaving out costs 254 at equal weights.
    {"AlmostFullSlashTwentyFour", {8}, SetOf({{0, 126}, {128, 254}}), 1, {1, 1}},
    {"AlmostFullButFalseInsideDear", {8}, SetOf({{0, 126}, {128, 254}}), 1, {200, 1}},
    // An unaligned run: exactly 7 blocks; fewer must choose what to lose.
    {"UnalignedRunExact", {8}, SetOf({{3, 200}}), 3, {1, 1}},
    {"UnalignedRunTwoBlocks", {8}, SetOf({{3, 200}}), 2, {10, 1}},
    {"UnalignedRunOneBlockCheapInside", {8}, SetOf({{3, 200}}), 1, {1, 10}},
    // Scattered singles and one large piece: the budget goes to the piece.
    {"SinglesBesideALargePiece", {8}, SetOf({{1, 1}, {7, 7}, {64, 191}, {250, 250}}), 2, {1, 1}},
    // Greedy closes the smallest gap first and is led astray.
    {"GapsOfUnevenCost", {6}, SetOf({{0, 14}, {16, 30}, {33, 62}}), 2, {3, 2}},
    {"EveryOtherAddress", {6}, SetOf({{0, 0}, {2, 2}, {4, 4}, {6, 6}, {40, 47}}), 4, {1, 1}},
    {"FourBlocksOnASlashTwentySix", {6}, SetOf({{1, 5}, {9, 13}, {22, 40}, {45, 60}}), 4, {2, 3}},
    {"TheWholeUniverse", {6}, SetOf({{0, 63}}), 4, {1, 1}},
    {"OneAddress", {8}, SetOf({{255, 255}}), 3, {1, 1}},
    {"HeavyFalseOutside", {8}, SetOf({{10, 20}, {100, 101}, {130, 131}, {240, 250}}), 3, {1, 1000}},
};

class BlockOptimiserCase : public testing::TestWithParam<Case> {};

TEST_P(BlockOptimiserCase, ReachesTheLeastCostWithTheFewestBlocks) {
  const Case& c = GetParam();
  ExpectBest(c.universe, c.set, c.most_blocks, c.weights);
}

INSTANTIATE_TEST_SUITE_P(Sets, BlockOptimiserCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Random sets of a few runs on a /24 with up to 3 blocks, on a /25 and a /26
// with up to 4, under random weights. (All sets of 4 blocks on a /24 are
// 2.5 billion, too many for a unit test.)
TEST(BlockOptimiser, RandomSetsMatchTheExhaustiveSearch) {
  std::mt19937 random(23);
  for (const auto& [universe, most_blocks, rounds] :
       {std::tuple{Universe{8}, 3, 12}, std::tuple{Universe{7}, 4, 4},
        std::tuple{Universe{6}, 4, 25}}) {
    for (int round = 0; round < rounds; ++round) {
      Addresses set;
      const int runs = 1 + static_cast<int>(random() % 6);
      for (int r = 0; r < runs; ++r) {
        const int first = static_cast<int>(random() % universe.Size());
        const int length = 1 + static_cast<int>(random() % (universe.Size() / 4));
        for (int a = first; a < first + length && a < universe.Size(); ++a) set.set(a);
      }
      const Weights weights{1 + random() % 5, 1 + random() % 5};
      const int n = 1 + static_cast<int>(random() % most_blocks);
      SCOPED_TRACE("universe /" + std::to_string(32 - universe.bits) + " round " +
                   std::to_string(round) + " N " + std::to_string(n) + " A " +
                   std::to_string(weights.false_inside) + " B " +
                   std::to_string(weights.false_outside));
      ExpectBest(universe, set, n, weights);
    }
  }
}

TEST(BlockOptimiser, TheEmptySetAndTheWholeSpace) {
  EXPECT_TRUE(BestBlocks({}, 50, {1, 1}).blocks.empty());
  const BlockChoice all = BestBlocks({{0, kAddressCount}}, 1, {1, 1});
  EXPECT_EQ(all.blocks, (std::vector<CidrBlock>{{0, 0}}));
  EXPECT_EQ(all.cost, 0u);
}

// The costs of the whole space at the largest weights stay exact: the
// half of the space left out, and a block over all of it.
TEST(BlockOptimiser, CostsOfTheWholeSpaceAtTheLargestWeights) {
  const std::vector<AddressRun> half_and_one{{0, kAddressCount / 2 + 1}};
  const BlockChoice dear_inside = BestBlocks(half_and_one, 1, {kMostWeight, 1});
  EXPECT_EQ(dear_inside.blocks, (std::vector<CidrBlock>{{0, 1}}));
  EXPECT_EQ(dear_inside.cost, 1u);
  const BlockChoice dear_outside = BestBlocks({{1, kAddressCount}}, 1, {1, kMostWeight});
  EXPECT_EQ(dear_outside.blocks, (std::vector<CidrBlock>{{0, 0}}));
  EXPECT_EQ(dear_outside.cost, 1u);
  const BlockChoice none_fits = BestBlocks({{1, kAddressCount - 1}}, 1, {kMostWeight, kMostWeight});
  EXPECT_EQ(none_fits.cost, kMostWeight * 2);  // 0.0.0.0/0 with its two strangers
}

}  // namespace
