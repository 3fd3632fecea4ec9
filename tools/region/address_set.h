// Sets of IPv4 addresses as sorted runs of addresses, and the CIDR blocks
// that write such a set exactly.
//
// Limits: addresses are the 2^32 of IPv4; a run is half-open, so its end
// may be 2^32 and is held in 64 bits. Blocks are aligned: a block of prefix
// n starts at a multiple of 2^(32 - n).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::uint64_t kAddressCount = std::uint64_t{1} << 32;

// The addresses from `begin` up to, not including, `end`.
struct AddressRun {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  std::uint64_t Size() const { return end - begin; }
  bool operator==(const AddressRun& other) const {
    return begin == other.begin && end == other.end;
  }
};

// base/prefix, with base a multiple of the block's size.
struct CidrBlock {
  std::uint32_t base = 0;
  int prefix = 0;  // 0 to 32
  std::uint64_t Size() const { return std::uint64_t{1} << (32 - prefix); }
  AddressRun Run() const { return {base, base + Size()}; }
  bool operator==(const CidrBlock& other) const {
    return base == other.base && prefix == other.prefix;
  }
};

// The union of `runs`, in any order and overlapping or not, as sorted runs
// that neither overlap nor touch.
std::vector<AddressRun> MergeRuns(std::vector<AddressRun> runs);

// The fewest blocks whose union is exactly the set `merged` (as MergeRuns
// gives it), in address order: each run cut into its largest aligned blocks.
std::vector<CidrBlock> ExactBlocks(const std::vector<AddressRun>& merged);
// How many blocks ExactBlocks gives, without holding them.
std::size_t ExactBlockCount(const std::vector<AddressRun>& merged);

// The addresses of `a` that are not in `b`, both as MergeRuns gives them.
std::vector<AddressRun> RunsMinus(const std::vector<AddressRun>& a,
                                  const std::vector<AddressRun>& b);

// How many addresses the runs hold.
std::uint64_t AddressTotal(const std::vector<AddressRun>& runs);
