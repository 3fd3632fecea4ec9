#!/usr/bin/env bash
# Builds the native Windows program with MinGW-w64: build-windows/korvalin.exe,
# the browser host korvalin-browser-host.exe, the launcher korvalin-launch.exe,
# the installer korvalin-setup-<version>.exe, fake-browser.exe, and the
# Windows unit tests.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache keys on paths below the checkout, so a fresh clone elsewhere
# reuses what an earlier one compiled.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
bash scripts/setup.sh --windows
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
cmake --build build-windows -j2
