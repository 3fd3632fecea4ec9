#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, making the prefix
# first when it does not exist yet; Wine's own chatter is off. This is the
# emulator through which CTest runs the Windows build's tests.
#   wine-run.sh PREFIX PROGRAM.exe [ARGS...]
set -euo pipefail
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}"
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  # One maker at a time when tests start in parallel.
  exec 9>"$prefix.lock"
  flock 9
  [ -f "$prefix/system.reg" ] || wine wineboot --init >/dev/null 2>&1
  exec 9>&-
fi
exec wine "$@"
