#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the status window
# on the demo files, with a stand-in browser whose page changes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
exec /usr/bin/python3 scripts/demo.py
