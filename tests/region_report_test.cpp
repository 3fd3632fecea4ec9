// The report a person reads: what was read, what the exact region needs,
// what was written and what it misjudges, with the largest pieces.
#include "region_report.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t k10 = 0x0A000000;  // 10.0.0.0

TEST(RegionReport, AnExactFileSaysSo) {
  const RegionOutcome outcome =
      MakeRegionOutcome({{k10, k10 + 256}, {k10 + 256, k10 + 300}}, 2, 3, 50, {10, 1});
  EXPECT_EQ(RegionReportText(outcome),
            "Read 2 ranges; passed over 3 delegated records of other countries, types or "
            "statuses.\n"
            "The region: 300 addresses in 1 run; written exactly it takes 4 blocks.\n"
            "Wrote 4 blocks (at most 50): exactly the region, nothing misjudged.\n");
}

TEST(RegionReport, AnApproximationNamesTheLargestPiecesEachWay) {
  // Seven runs of 10.0.0.0/24 in one block: the gaps are called inside.
  // A single address far off is left outside, and so are the smaller of
  // two runs in 10.1.0.0/16.
  std::vector<AddressRun> runs;
  for (int i = 0; i < 7; ++i) runs.push_back({k10 + 36 * i, k10 + 36 * i + 30});
  runs.push_back({k10 + 0x10000 * 9, k10 + 0x10000 * 9 + 1});
  runs.push_back({k10 + 0x10000, k10 + 0x10000 + 2});
  const RegionOutcome outcome = MakeRegionOutcome(runs, runs.size(), 0, 1, {1, 1});
  EXPECT_EQ(RegionReportText(outcome),
            "Read 9 ranges.\n"
            "The region: 213 addresses in 9 separate runs; written exactly it takes 30 blocks.\n"
            "Wrote 1 block (at most 1), the least cost at 1 for each address called inside "
            "wrongly and 1 for each left outside wrongly: 49.\n"
            "Misjudged:\n"
            "  outside the region, called inside: 46 addresses in 7 pieces, which Korvalin calls "
            "inside; the largest:\n"
            "    10.0.0.246 to 10.0.0.255 (10 addresses)\n"
            "    10.0.0.30 to 10.0.0.35 (6 addresses)\n"
            "    10.0.0.66 to 10.0.0.71 (6 addresses)\n"
            "    10.0.0.102 to 10.0.0.107 (6 addresses)\n"
            "    10.0.0.138 to 10.0.0.143 (6 addresses)\n"
            "  in the region, left outside: 3 addresses in 2 pieces, which Korvalin calls "
            "outside:\n"
            "    10.1.0.0 to 10.1.0.1 (2 addresses)\n"
            "    10.9.0.0 (1 address)\n");
}

}  // namespace
