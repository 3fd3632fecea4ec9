#!/usr/bin/env bash
# Builds the native Windows program (scripts/build-windows.sh) and runs its
# unit and end-to-end tests under Wine, on a private virtual display with a
# window manager (Wine stalls on every window teardown without one). The Wine
# prefix is made once per build directory and kept; its wineserver is ended
# at the end. Needs no display, no terminal and no stdin. Arguments go to
# ctest, so `-R NAME` runs only the tests named.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows.sh --tests

build=$PWD/build-windows
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all
# Nothing of a desktop this script did not make.
unset WAYLAND_DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS

scratch=$(mktemp -d)
xvfb_pid="" openbox_pid=""
finish() {
  wineserver -k 2>/dev/null || true
  [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap finish EXIT
trap 'exit 143' INT TERM  # through finish, so nothing of ours is left running

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" \
  </dev/null >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { cat "$scratch/xvfb.log"; echo "test-windows: no Xvfb" >&2; exit 1; }
DISPLAY=":$(head -n1 "$scratch/display")"
export DISPLAY
openbox </dev/null >"$scratch/openbox.log" 2>&1 &
openbox_pid=$!
for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done

mkdir -p "$WINEPREFIX"
wineserver -k 2>/dev/null || true
# The prefix is made once per build directory (the marker is the one that
# tests/windows/wine-run.sh looks for), and its wineserver ended at once: a
# wineserver that just made a prefix keeps Wine slow for minutes.
if [ ! -f "$WINEPREFIX/.korvalin-prefix-ready" ]; then
  echo "test-windows: making the Wine prefix $WINEPREFIX"
  # No offer to fetch Wine Mono or Gecko (nothing here needs them, and
  # nothing can be fetched), and no menu entries for the prefix's programs.
  WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" wine wineboot --init </dev/null >/dev/null 2>&1
  wineserver -k 2>/dev/null || true
  wineserver -w
  touch "$WINEPREFIX/.korvalin-prefix-ready"
fi
# No menu entries on this machine for what the tests install or start: at
# every boot Wine would otherwise refresh them.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
# One wineserver for the whole run, and Wine's own services (which it starts
# on demand and which inherit the descriptors of whoever starts them) started
# here, away from the pipes through which the tests' output is read.
wineserver -p </dev/null >/dev/null 2>&1
wine wineboot </dev/null >/dev/null 2>&1

ctest --test-dir build-windows --output-on-failure --timeout 600 "$@"
