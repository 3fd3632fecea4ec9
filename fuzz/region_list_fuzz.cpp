// korvalin-region on an arbitrary region list: the input as lines of
// blocks, ranges, addresses and delegated records, then the best blocks.
//
// Reading either gives runs inside the address space or stops at a line
// with a message; the blocks chosen are at most N, aligned, pairwise apart,
// and cost what the misjudged pieces add up to; with N at least the exact
// count nothing is misjudged. The first byte chooses N and the weights.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_check.h"
#include "region_input.h"
#include "region_outcome.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int most_blocks = 1 + data[0] % kMostBlocks;
  const Weights weights{1u + (data[0] >> 6), 1u + (data[0] >> 4 & 3)};
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  RegionInput input{std::string("XX")};
  if (const std::optional<InputError> error = input.Read(in, "list")) {
    FUZZ_REQUIRE(!error->message.empty());
    return 0;
  }
  for (const AddressRun& run : input.Runs())
    FUZZ_REQUIRE(run.begin < run.end && run.end <= kAddressCount);

  const RegionOutcome outcome =
      MakeRegionOutcome(input.Runs(), input.RangesRead(), input.PassedOver(), most_blocks, weights);
  FUZZ_REQUIRE(outcome.written.blocks.size() <= static_cast<std::size_t>(most_blocks));
  std::uint64_t last_end = 0;
  for (const CidrBlock& block : outcome.written.blocks) {
    FUZZ_REQUIRE(block.prefix >= 0 && block.prefix <= 32);
    FUZZ_REQUIRE(block.base % block.Size() == 0);
    FUZZ_REQUIRE(block.base >= last_end);
    last_end = block.Run().end;
  }
  FUZZ_REQUIRE(outcome.written.cost ==
               weights.false_inside * AddressTotal(outcome.called_inside) +
                   weights.false_outside * AddressTotal(outcome.left_outside));
  FUZZ_REQUIRE(outcome.Exact() == (outcome.exact_blocks <= static_cast<std::size_t>(most_blocks)));
  return 0;
}
