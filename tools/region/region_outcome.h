// From the runs read to the blocks written, and what those misjudge.
#pragma once

#include <cstddef>
#include <vector>

#include "address_set.h"
#include "block_optimiser.h"

struct RegionOutcome {
  std::size_t ranges_read = 0;
  std::size_t passed_over = 0;     // delegated records not the region's
  std::vector<AddressRun> region;  // the union of the runs read
  std::size_t exact_blocks = 0;    // the fewest blocks that write it exactly
  int most_blocks = kMostBlocks;
  Weights weights;
  BlockChoice written;
  std::vector<AddressRun> called_inside;  // outside the region, held by a block
  std::vector<AddressRun> left_outside;   // of the region, held by no block

  bool Exact() const { return called_inside.empty() && left_outside.empty(); }
};

// `runs` as read, in any order, merged or not; `ranges_read` (the lines
// that named them) and `passed_over` are only told.
RegionOutcome MakeRegionOutcome(std::vector<AddressRun> runs, std::size_t ranges_read,
                                std::size_t passed_over, int most_blocks, Weights weights);
