#include "region_outcome.h"

RegionOutcome MakeRegionOutcome(std::vector<AddressRun> runs, std::size_t ranges_read,
                                std::size_t passed_over, int most_blocks, Weights weights) {
  RegionOutcome outcome;
  outcome.ranges_read = ranges_read;
  outcome.passed_over = passed_over;
  outcome.region = MergeRuns(std::move(runs));
  outcome.exact_blocks = ExactBlockCount(outcome.region);
  outcome.most_blocks = most_blocks;
  outcome.weights = weights;
  outcome.written = BestBlocks(outcome.region, most_blocks, weights);
  std::vector<AddressRun> covered;
  for (const CidrBlock& block : outcome.written.blocks) covered.push_back(block.Run());
  covered = MergeRuns(covered);
  outcome.called_inside = RunsMinus(covered, outcome.region);
  outcome.left_outside = RunsMinus(outcome.region, covered);
  return outcome;
}
