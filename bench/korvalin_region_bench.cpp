// korvalin-region's work on a country's delegated statistics: reading the
// records, the optimiser alone, and all of it with the file and the report.
#include <benchmark/benchmark.h>

#include <sstream>

#include "region_file.h"
#include "region_input.h"
#include "region_outcome.h"
#include "region_report.h"
#include "synthetic_delegated.h"

namespace {

constexpr int kRecords = 30000;

const std::string& File() {
  static const std::string file = SyntheticDelegatedFile(kRecords);
  return file;
}

RegionInput Read() {
  RegionInput input{std::string(kSyntheticCountry)};
  std::istringstream in(File());
  if (input.Read(in, "delegated")) std::abort();
  return input;
}

void BM_RegionReadDelegatedFile(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Read().Runs().size());
}
BENCHMARK(BM_RegionReadDelegatedFile)->Unit(benchmark::kMillisecond);

// N = 50, 10 and 1 blocks at the default weights.
void BM_RegionBestBlocks(benchmark::State& state) {
  const std::vector<AddressRun> region = Read().TakeRuns();
  for (auto _ : state)
    benchmark::DoNotOptimize(BestBlocks(region, static_cast<int>(state.range(0)), {10, 1}).cost);
  state.counters["runs"] = static_cast<double>(region.size());
}
BENCHMARK(BM_RegionBestBlocks)->Arg(50)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RegionWholeRun(benchmark::State& state) {
  for (auto _ : state) {
    RegionInput input = Read();
    const RegionOutcome outcome =
        MakeRegionOutcome(input.TakeRuns(), input.RangesRead(), input.PassedOver(), 50, {10, 1});
    benchmark::DoNotOptimize(RangeFileText(outcome.written.blocks).size() +
                             RegionReportText(outcome).size());
  }
}
BENCHMARK(BM_RegionWholeRun)->Unit(benchmark::kMillisecond);

}  // namespace
