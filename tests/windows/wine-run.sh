#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, making the prefix
# first when it is not made yet; Wine's own chatter is off. This is the
# emulator through which CTest runs the Windows build's tests.
#   wine-run.sh PREFIX PROGRAM.exe [ARGS...]
set -euo pipefail
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}"
# Written once the prefix is complete (Wine writes its registry files late).
ready="$prefix/.korvalin-prefix-ready"
if [ ! -f "$ready" ]; then
  mkdir -p "$prefix"
  (
    # One maker at a time when tests start in parallel. Wine's services,
    # which wineboot starts, must inherit neither the lock nor our output.
    flock 9
    if [ ! -f "$ready" ]; then
      WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" wine wineboot --init </dev/null >/dev/null 2>&1 9>&-
      touch "$ready"
    fi
  ) 9>"$prefix.lock"
fi
exec wine "$@"
