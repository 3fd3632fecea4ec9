// The page host of a window information text.
#include <benchmark/benchmark.h>

#include "Unit1_core.h"
#include "bench_browsers.h"

namespace {

void BM_PageHost(benchmark::State& state) {
  const AnsiString reply = kBenchPage;
  for (auto _ : state) benchmark::DoNotOptimize(PageHost(reply));
}
BENCHMARK(BM_PageHost);

}  // namespace
