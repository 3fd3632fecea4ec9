// Host name resolution of a name from the test hosts file, and of one that
// it does not hold.
#include <benchmark/benchmark.h>

#include "Unit1_core.h"
#include "bench_browsers.h"

namespace {

void BM_ResolveHost(benchmark::State& state) {
  if (!InPrivateNetwork()) return state.SkipWithError("run in tests/private_net/run.sh");
  AnsiString address;
  if (!ResolveHost("inside.korvalin.test", address)) return state.SkipWithError("no address");
  for (auto _ : state) benchmark::DoNotOptimize(ResolveHost("inside.korvalin.test", address));
}
BENCHMARK(BM_ResolveHost)->UseRealTime();

void BM_ResolveHostUnknown(benchmark::State& state) {
  if (!InPrivateNetwork()) return state.SkipWithError("run in tests/private_net/run.sh");
  AnsiString address;
  for (auto _ : state) benchmark::DoNotOptimize(ResolveHost("nowhere.korvalin.test", address));
}
BENCHMARK(BM_ResolveHostUnknown)->UseRealTime();

}  // namespace
