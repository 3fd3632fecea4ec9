// A page query for a service that nobody offers, with 0, 1 and 10 other
// live servers in the rendezvous directory, beside the floor of one failed
// connect. The missing service's name is no program on PATH, so the start
// attempt finds nothing to start; BM_QueryBrowserPageMissStartsProgram
// measures the other case, a name that is a program (one that ends at
// once).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Unit1_core.h"
#include "bench_browsers.h"
#include "child_processes.h"
#include "socket_floor.h"
#include "temp_dir.h"

namespace {

void BM_QueryBrowserPageMiss(benchmark::State& state) {
  BenchBrowsers browsers;
  const int others = static_cast<int>(state.range(0));
  for (int i = 0; i < others; ++i)
    if (!browsers.Start("Other" + std::to_string(i), kBenchPage))
      return state.SkipWithError("no browser");
  const AnsiString absent = AbsentService(1);
  if (!QueryBrowserPage(absent).empty()) return state.SkipWithError("somebody answered");
  for (auto _ : state) benchmark::DoNotOptimize(QueryBrowserPage(absent));
  state.counters["live_servers"] = others;
}
BENCHMARK(BM_QueryBrowserPageMiss)->Arg(0)->Arg(1)->Arg(10)->UseRealTime();

void BM_FailedConnectFloor(benchmark::State& state) {
  const std::string path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/nobody-listens";
  for (auto _ : state)
    if (!FailedConnect(path)) return state.SkipWithError("the connect succeeded");
}
BENCHMARK(BM_FailedConnectFloor)->UseRealTime();

// The start attempt finds a program and starts it; the program ends at
// once and is collected by a later start attempt.
void BM_QueryBrowserPageMissStartsProgram(benchmark::State& state) {
  TempDir bin;
  WriteScript(bin.Path(), "korvalin-bench-launcher", "exit 0\n");
  PathPrefix path(bin.Path());
  for (auto _ : state) benchmark::DoNotOptimize(QueryBrowserPage("korvalin-bench-launcher"));
  // The last ones may still run; the next start attempt collects them.
  WaitUntilChildrenEnded(10);
}
BENCHMARK(BM_QueryBrowserPageMissStartsProgram)->UseRealTime();

}  // namespace
