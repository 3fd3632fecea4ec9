#!/usr/bin/env bash
# Installs what is missing, builds the two programs the demo runs (the
# status window and the stand-in browser) and starts the window on the demo
# files, with a stand-in browser whose page changes.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache keys on paths below the checkout, so a fresh clone elsewhere
# reuses what an earlier one compiled.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
# Without a display the demo makes a virtual one.
if [ -n "${DISPLAY:-}" ]; then
  bash scripts/setup.sh
else
  bash scripts/setup.sh --demo
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build build --target korvalin fake-browser
exec /usr/bin/python3 scripts/demo.py
