// The run-time library's conversions, as the region table uses them.
#include <benchmark/benchmark.h>

#include "platform/sysutils.h"

namespace {

void BM_StrToInt(benchmark::State& state) {
  const AnsiString piece = "192";
  for (auto _ : state) benchmark::DoNotOptimize(StrToInt(piece));
}
BENCHMARK(BM_StrToInt);

void BM_StrToIntHex(benchmark::State& state) {
  const AnsiString piece = "0xC0";
  for (auto _ : state) benchmark::DoNotOptimize(StrToInt(piece));
}
BENCHMARK(BM_StrToIntHex);

// A prefix text as the range-file loader takes it.
void BM_StrToFloat(benchmark::State& state) {
  const AnsiString prefix = "16";
  for (auto _ : state) benchmark::DoNotOptimize(StrToFloat(prefix));
}
BENCHMARK(BM_StrToFloat);

}  // namespace
