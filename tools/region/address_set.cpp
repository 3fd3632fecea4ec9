#include "address_set.h"

#include <algorithm>

std::vector<AddressRun> MergeRuns(std::vector<AddressRun> runs) {
  std::sort(runs.begin(), runs.end(),
            [](const AddressRun& a, const AddressRun& b) { return a.begin < b.begin; });
  // In place: the merged runs are never more than the runs, so a list as
  // large as the memory merges without a second copy.
  std::size_t kept = 0;
  for (const AddressRun& run : runs) {
    if (run.Size() == 0) continue;
    if (kept > 0 && run.begin <= runs[kept - 1].end)
      runs[kept - 1].end = std::max(runs[kept - 1].end, run.end);
    else
      runs[kept++] = run;
  }
  runs.resize(kept);
  return runs;
}

namespace {

// Calls `each` with every block of the fewest that write `merged`.
template <typename Each>
void EachExactBlock(const std::vector<AddressRun>& merged, Each each) {
  for (const AddressRun& run : merged) {
    std::uint64_t at = run.begin;
    while (at < run.end) {
      // The largest block that starts aligned at `at` and stays in the run.
      int prefix = 0;
      while (prefix < 32 && ((at & ((std::uint64_t{1} << (32 - prefix)) - 1)) != 0 ||
                             at + (std::uint64_t{1} << (32 - prefix)) > run.end))
        ++prefix;
      each(CidrBlock{static_cast<std::uint32_t>(at), prefix});
      at += std::uint64_t{1} << (32 - prefix);
    }
  }
}

}  // namespace

std::vector<CidrBlock> ExactBlocks(const std::vector<AddressRun>& merged) {
  std::vector<CidrBlock> blocks;
  EachExactBlock(merged, [&](const CidrBlock& block) { blocks.push_back(block); });
  return blocks;
}

std::size_t ExactBlockCount(const std::vector<AddressRun>& merged) {
  std::size_t count = 0;
  EachExactBlock(merged, [&](const CidrBlock&) { ++count; });
  return count;
}

std::vector<AddressRun> RunsMinus(const std::vector<AddressRun>& a,
                                  const std::vector<AddressRun>& b) {
  std::vector<AddressRun> rest;
  std::size_t j = 0;
  for (const AddressRun& run : a) {
    std::uint64_t at = run.begin;
    while (j < b.size() && b[j].end <= at) ++j;
    for (std::size_t k = j; k < b.size() && b[k].begin < run.end; ++k) {
      if (b[k].begin > at) rest.push_back({at, b[k].begin});
      at = std::max(at, b[k].end);
    }
    if (at < run.end) rest.push_back({at, run.end});
  }
  return rest;
}

std::uint64_t AddressTotal(const std::vector<AddressRun>& runs) {
  std::uint64_t total = 0;
  for (const AddressRun& run : runs) total += run.Size();
  return total;
}
