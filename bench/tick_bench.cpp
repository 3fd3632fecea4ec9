// One whole poll tick of the status window with 1, 5 and 20 listed
// browsers of which one answers; the others are names that nobody offers
// and that are no program. The page's host resolves from the test hosts
// file, to an address in the last of 50 blocks.
#include <benchmark/benchmark.h>

#include "Unit1.h"
#include "bench_browsers.h"
#include "work_dir.h"

namespace {

void BM_Timer1Timer(benchmark::State& state) {
  if (!InPrivateNetwork()) return state.SkipWithError("run in tests/private_net/run.sh");
  const int listed = static_cast<int>(state.range(0));
  WorkDir dir;
  std::string names = std::string(kLiveService) + "\n";
  for (int i = 1; i < listed; ++i) names += AbsentService(i) + "\n";
  dir.Write("Korvalin.txt", RegionFileOf50Blocks());
  dir.Write("browsers.txt", names);
  BenchBrowsers browsers;
  if (!browsers.Start(kLiveService, kBenchPage)) return state.SkipWithError("no browser");
  TForm1 form(nullptr);
  form.FormCreate(&form);
  form.Timer1Timer(form.Timer1);
  if (form.Label1->Caption() != "192.168.1.20") return state.SkipWithError("wrong address");
  for (auto _ : state) form.Timer1Timer(form.Timer1);
  state.counters["listed"] = listed;
}
BENCHMARK(BM_Timer1Timer)->Arg(1)->Arg(5)->Arg(20)->UseRealTime();

}  // namespace
