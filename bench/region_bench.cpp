// The region table: dotted address parsing, loading a full range file and
// the membership test over it.
#include <benchmark/benchmark.h>

#include "Unit1.h"
#include "bench_browsers.h"
#include "work_dir.h"

namespace {

// A status window with a full table of 50 blocks loaded.
struct FullTable {
  FullTable() {
    dir.Write("Korvalin.txt", RegionFileOf50Blocks());
    form.LoadRegionTable();
  }
  WorkDir dir;
  TForm1 form{nullptr};
};

void BM_ParseOctets(benchmark::State& state) {
  TForm1 form(nullptr);
  const AnsiString address = "192.168.1.20/";
  for (auto _ : state) {
    form.ParseOctets(address);
    benchmark::DoNotOptimize(form.Octets[4]);
  }
}
BENCHMARK(BM_ParseOctets);

// The worst case of a hit: the address lies in the last of 50 blocks.
void BM_IsRegionAddressInLastBlock(benchmark::State& state) {
  FullTable table;
  if (!table.form.IsRegionAddress("192.168.1.20")) state.SkipWithError("not inside");
  const AnsiString address = "192.168.1.20";
  for (auto _ : state) benchmark::DoNotOptimize(table.form.IsRegionAddress(address));
}
BENCHMARK(BM_IsRegionAddressInLastBlock);

void BM_IsRegionAddressOutsideAll(benchmark::State& state) {
  FullTable table;
  if (table.form.IsRegionAddress("203.0.113.7")) state.SkipWithError("not outside");
  const AnsiString address = "203.0.113.7";
  for (auto _ : state) benchmark::DoNotOptimize(table.form.IsRegionAddress(address));
}
BENCHMARK(BM_IsRegionAddressOutsideAll);

void BM_LoadRegionTable(benchmark::State& state) {
  FullTable table;
  for (auto _ : state) table.form.LoadRegionTable();
  if (table.form.RangeCount != 50) state.SkipWithError("the table is not full");
}
BENCHMARK(BM_LoadRegionTable);

}  // namespace
