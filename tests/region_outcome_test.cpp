// From the runs read to the blocks written: the misjudged pieces are
// exactly the difference between the region and the blocks, and cost what
// the optimiser says.
#include "region_outcome.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(RegionOutcome, MisjudgedPiecesAreTheDifferenceAndCostWhatIsTold) {
  std::mt19937 random(7);
  for (int round = 0; round < 30; ++round) {
    std::vector<AddressRun> runs;
    for (int i = 0; i < 1 + round * 3; ++i) {
      const std::uint64_t begin = 0x0A000000 + random() % 0x100000;
      runs.push_back({begin, begin + 1 + random() % 3000});
    }
    const Weights weights{1 + random() % 20, 1 + random() % 20};
    const int most = 1 + static_cast<int>(random() % 50);
    const RegionOutcome outcome = MakeRegionOutcome(runs, runs.size(), 0, most, weights);
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(outcome.ranges_read, runs.size());
    EXPECT_EQ(outcome.region, MergeRuns(runs));
    EXPECT_EQ(outcome.exact_blocks, ExactBlocks(outcome.region).size());
    EXPECT_EQ(outcome.written.cost, weights.false_inside * AddressTotal(outcome.called_inside) +
                                        weights.false_outside * AddressTotal(outcome.left_outside));
    // Called inside: in a block, not in the region; left outside: the
    // other way round.
    std::vector<AddressRun> covered;
    for (const CidrBlock& block : outcome.written.blocks) covered.push_back(block.Run());
    covered = MergeRuns(covered);
    EXPECT_TRUE(RunsMinus(outcome.called_inside, covered).empty());
    EXPECT_EQ(RunsMinus(outcome.called_inside, outcome.region), outcome.called_inside);
    EXPECT_TRUE(RunsMinus(outcome.left_outside, outcome.region).empty());
    EXPECT_EQ(RunsMinus(outcome.left_outside, covered), outcome.left_outside);
    EXPECT_EQ(outcome.Exact(), outcome.exact_blocks <= static_cast<std::size_t>(most));
    if (outcome.Exact()) {
      EXPECT_EQ(outcome.written.blocks, ExactBlocks(outcome.region));
    }
  }
}

}  // namespace
