#!/usr/bin/env bash
# Builds everything, then runs the benchmarks: korvalin-bench (routines and
# the page query beside their floors), korvalin-region's memory on its
# worst input, the whole-program bench (the
# program beside the smallest Qt window), the browser host's idle cost and
# the tab-switch bench (real browsers with the extension beside the
# program), all in a private network namespace whose names come from
# tests/private_net/hosts alone. Prints the
# tables and the ratios to their floors; the raw figures stay in
# build/bench/results/. doc/performance.md says what each figure means.
#   scripts/bench.sh [--quick]   (--quick: short runs, for a smoke test)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --tests --browsers

quick=0
[ "${1:-}" = "--quick" ] && quick=1

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVALIN_TESTS=ON >/dev/null
cmake --build build -j2
results=build/bench/results
mkdir -p "$results"

if ((quick)); then
  bench_args=(--benchmark_min_time=0.05)
  whole_args=(--startups 2 --idle-seconds 5 --soak-ticks 500)
  host_args=(--seconds 5)
  region_args=(--addresses 100000)
  switch_args=(--switches 4 --quiet-seconds 5)
else
  # Repetitions in random order, so a change in the machine's load falls on
  # every benchmark alike rather than on one beside its floor.
  bench_args=(--benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
    --benchmark_min_time=0.3 --benchmark_report_aggregates_only=true)
  whole_args=()
  host_args=()
  region_args=()
  switch_args=()
fi

echo "korvalin-bench: running (its own output goes to $results/korvalin-bench.txt)"
tests/private_net/run.sh build/bench/korvalin-bench "${bench_args[@]}" \
  --benchmark_out="$results/korvalin-bench.json" --benchmark_out_format=json \
  >"$results/korvalin-bench.txt" 2>&1
/usr/bin/python3 bench/ratios.py "$results/korvalin-bench.json" | tee "$results/ratios.txt"
echo "korvalin-region's memory: running (about a minute)"
/usr/bin/python3 bench/region_memory.py --build build "${region_args[@]}" \
  | tee "$results/region-memory.txt"
echo "whole-program bench: running (about five minutes)"
tests/private_net/run.sh /usr/bin/python3 bench/whole_program.py --build build "${whole_args[@]}" \
  | tee "$results/whole-program.txt"
echo "browser host bench: running (about a minute)"
tests/private_net/run.sh /usr/bin/python3 bench/browser_host_idle.py --build build "${host_args[@]}" \
  | tee "$results/browser-host-idle.txt"
echo "tab-switch bench: real Firefox and Chromium with the extension (about five minutes)"
tests/private_net/run.sh /usr/bin/python3 bench/tab_switch.py --build build "${switch_args[@]}" \
  | tee "$results/tab-switch.txt"
