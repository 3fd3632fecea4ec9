#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in
# the normal build, once built with AddressSanitizer and
# UndefinedBehaviorSanitizer; then runs every fuzz target briefly, so that
# a regression in what they check shows (scripts/fuzz.sh for longer runs);
# then the native Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache keys on paths below the checkout, so a fresh clone elsewhere
# reuses what an earlier one compiled.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
bash scripts/setup.sh --tests --fuzz --windows --browsers

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DKORVALIN_TESTS=ON "$@"
  cmake --build "$dir" -j "$(nproc)"
  # Tests that share something say so (RESOURCE_LOCK, PROCESSORS in
  # tests/CMakeLists.txt); the rest run side by side.
  ctest --test-dir "$dir" --output-on-failure --timeout 600 -j "$(nproc)"
}

run_suite build
run_suite build-asan -DKORVALIN_SANITIZE=ON
bash scripts/fuzz.sh 7
bash scripts/test-windows.sh
