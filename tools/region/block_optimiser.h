// The best that a few CIDR blocks can say of a set of addresses.
//
// Korvalin calls an address inside when any block of its range file holds
// it, and a file has no way to cut a hole out of a block. Aligned blocks
// either nest or are apart, and a block inside another adds nothing to the
// union, so what a file of at most N blocks can say is exactly what N
// blocks that are pairwise apart can say: the optimiser chooses those.
//
// Of all such choices it takes one of the least cost
//     false_inside × (addresses outside the set that the blocks hold)
//   + false_outside × (addresses of the set that no block holds),
// and of those one with the fewest blocks. It is exact: a dynamic programme
// over the binary tree of prefixes, the budget of blocks as second index,
// visiting only the prefixes where the set parts (both halves hold
// addresses of it, and the prefix others too): one fewer than the blocks
// that write the set exactly. A prefix with one half empty says nothing
// its other half does not say better. No half gets more of the budget
// than blocks it could use, so the time is about N × the blocks that write
// the set exactly, as for any budget shared down a tree, beside a pass
// over the runs for each level of the tree; the memory a node of 24 bytes
// and a byte per useful budget for each prefix visited.
//
// Limits: N from 1 to kMostBlocks; each weight from 1 to kMostWeight, so
// that every cost, at most kMostWeight × 2^32, fits in 64 bits with room.
#pragma once

#include <cstdint>
#include <vector>

#include "address_set.h"

constexpr int kMostBlocks = 50;
constexpr std::uint64_t kMostWeight = 1000000;

struct Weights {
  std::uint64_t false_inside = 1;   // for each address outside the set called inside
  std::uint64_t false_outside = 1;  // for each address of the set left outside
};

struct BlockChoice {
  std::vector<CidrBlock> blocks;  // in address order, pairwise apart
  std::uint64_t cost = 0;
};

// The best choice of at most `most_blocks` blocks for the set `merged`
// (sorted runs that neither overlap nor touch, as MergeRuns gives them).
BlockChoice BestBlocks(const std::vector<AddressRun>& merged, int most_blocks, Weights weights);
