#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer and the sanitizers (in
# build-fuzz) and runs each for a bounded time on its seed corpus.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS is the time for each target (default 60); TARGETs are names such
# as region or dde-client (default: all). New inputs the fuzzer finds go to
# build-fuzz/corpus/<target>/, crashes to build-fuzz/artifacts/<target>/;
# fuzz/corpus/ in the repo is only read. Exits non-zero on the first target
# that finds a crash, a hang or a leak.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache keys on paths below the checkout, so a fresh clone elsewhere
# reuses what an earlier one compiled.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
bash scripts/setup.sh --fuzz

seconds=${1:-60}
shift || true

build=$PWD/build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DKORVALIN_FUZZ=ON >/dev/null
# Every target fuzz/CMakeLists.txt defines, unless some are named.
targets=("$@")
((${#targets[@]})) || mapfile -t targets <"$build/fuzz/targets"
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz-}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
# Each input gets at most 10 s and 2 GiB; the inputs stay small enough that
# a slow one is a real fault, not a big file.
for target in "${targets[@]}"; do
  work="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  mkdir -p "$work" "$artifacts"
  echo "fuzz: $target for ${seconds}s"
  "$build/fuzz/fuzz-$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$work" "$PWD/fuzz/corpus/$target" 2>"$build/fuzz-$target.log" || {
    tail -60 "$build/fuzz-$target.log"
    echo "fuzz: $target failed; the input is in $artifacts/" >&2
    exit 1
  }
  grep -E '^stat::(number_of_executed_units|new_units_added)' "$build/fuzz-$target.log" |
    sed "s/^/fuzz: $target /"
done
