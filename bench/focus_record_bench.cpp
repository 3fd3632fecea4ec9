// What a browser host's answer costs beside entries of its focus folder
// that no host made: every page query asks FocusRecord::InFront(), so a
// cost that grows with what lies there is paid once a second for ever.
//
// BM_FocusInFrontBesideStrays/N/kind: N strays of one kind, made before the
// run: entries open to others (0644 files named as entries), files of
// other names, folders named as entries. The first reading a second after
// they were made, as the next tick is, is timed on its own (the counter
// first_reading_ms); the iterations are the readings after one more second
// and one more reading, the steady state of every tick after. Each case is
// made once (a fixed count of iterations): 100,000 files take seconds to
// make.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "focus_record.h"
#include "platform/dde/dde_rendezvous.h"
#include "temp_dir.h"

namespace {

enum StrayKind { kOpenEntries, kOtherNames, kFolders };

// A little more than Korvalin's tick.
constexpr std::chrono::milliseconds kTick(1100);

void MakeStrays(const std::string& folder, long count, StrayKind kind) {
  for (long i = 0; i < count; ++i) {
    const std::string path =
        folder + "/stray-" + std::to_string(i) + (kind == kOtherNames ? ".txt" : ".host");
    if (kind == kFolders) {
      mkdir(path.c_str(), 0700);
    } else {
      int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      fchmod(fd, 0644);
      close(fd);
    }
  }
}

void BM_FocusInFrontBesideStrays(benchmark::State& state) {
  TempDir dir;
  const std::string rendezvous = dir.Path("dde");
  if (!dde::PrepareRendezvous(rendezvous)) {
    state.SkipWithError("no rendezvous directory");
    return;
  }
  FocusRecord own(rendezvous);
  FocusRecord other(rendezvous);
  MakeStrays(rendezvous + "/focus", state.range(0), static_cast<StrayKind>(state.range(1)));
  std::this_thread::sleep_for(kTick);
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(own.InFront());
  state.counters["first_reading_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::this_thread::sleep_for(kTick);
  benchmark::DoNotOptimize(own.InFront());
  for (auto _ : state) benchmark::DoNotOptimize(own.InFront());
}
void StrayCases(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"strays", "kind"})->Args({0, kOpenEntries});
  for (long count : {1000, 100000})
    for (StrayKind kind : {kOpenEntries, kOtherNames, kFolders}) bench->Args({count, kind});
}
BENCHMARK(BM_FocusInFrontBesideStrays)
    ->Apply(StrayCases)
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
