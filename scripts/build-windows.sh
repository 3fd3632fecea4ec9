#!/usr/bin/env bash
# Builds the native Windows program with MinGW-w64: build-windows/korvalin.exe,
# the browser host korvalin-browser-host.exe, the launcher korvalin-launch.exe,
# korvalin-check.exe, korvalin-region.exe, fake-browser.exe and the installer
# korvalin-setup-<version>.exe; with --tests also the Windows tests
# (scripts/test-windows.sh asks for them).
#   scripts/build-windows.sh [--tests]
set -euo pipefail
case ${1:-} in
"") tests=OFF ;;
--tests) tests=ON ;;
*) echo "usage: scripts/build-windows.sh [--tests]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
# ccache keys on paths below the checkout, so a fresh clone elsewhere
# reuses what an earlier one compiled.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
bash scripts/setup.sh --windows
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DKORVALIN_TESTS=$tests
cmake --build build-windows -j2
