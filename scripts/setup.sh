#!/usr/bin/env bash
# Installs the Debian packages a job needs, and only those. Idempotent: it
# calls apt-get only when a package is missing.
#
#   setup.sh              build and run the program (and the demo on a desktop)
#   setup.sh --demo       also a virtual display, for the demo where there is none
#   setup.sh --tests      also what the test suite and the benchmarks need
#   setup.sh --fuzz       also clang with libFuzzer, for the fuzz targets
#   setup.sh --windows    also MinGW-w64 and Wine, for the Windows build
#   setup.sh --browsers   also the real browsers the end-to-end tests drive
#
# Options combine (scripts/test.sh asks for every one). Each job is one
# array below; add a package to the job that needs it.
set -euo pipefail

build=(
  # the compiler, CMake and Ninja; Python makes the icons, and with openssl
  # signs the Chromium extension's package
  g++ cmake ninja-build pkgconf python3 openssl
  # the program's window: Qt 6 Widgets, and xcb for the window manager hints
  qt6-base-dev libxcb1-dev
  # the Chromium bridge: an HTTP client for the browser's DevTools endpoint
  # and a JSON parser for its answers
  libcurl4-openssl-dev nlohmann-json3-dev
  # repeated builds on the same machine reuse what they compiled before
  ccache
)

run=(
  libqt6widgets6
  # a font for the labels
  fonts-dejavu-core
)

# A private desktop: a virtual display, a window manager, window tools,
# screenshots, the accessibility bus and its Python client. The demo uses it
# where there is no display; the end-to-end tests always.
virtual_desktop=(
  xvfb openbox x11-utils xdotool wmctrl imagemagick dbus at-spi2-core
  gir1.2-atspi-2.0 python3-gi
)

tests=(
  "${virtual_desktop[@]}"
  # unit tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # private network and mount namespaces for resolver tests
  util-linux iproute2
  # locale sources, so tests can build a locale with a comma separator
  locales
  # the install and package tests: the desktop entry's, the AppStream
  # metainfo's and the package's checkers, and the package tools
  desktop-file-utils appstream lintian dpkg-dev fakeroot
  # the autostart test starts the entry as openbox's session does at login
  python3-xdg
  # the style tests: C++ formatting and the shell scripts' checker
  clang-format shellcheck
  # the extension's background logic runs under Node's own test runner (the
  # tests' CMake needs node), and its .xpi is read back with unzip
  nodejs unzip
  # the whole-process benchmarks read a program's time and memory with it
  time
)

# Wayland desktops for the end-to-end tests: headless compositors with
# XWayland (weston, KWin with its usual window frame, sway, whose session
# runs as another user and lets the tests onto its display with xhost), and
# Qt's Wayland plugin, which a Wayland session has and Qt would pick itself
wayland=(
  weston xwayland kwin-wayland kwin-style-breeze sway x11-xserver-utils qt6-wayland
)

fuzz=(
  # clang with the libFuzzer and sanitizer run-times
  clang libclang-rt-14-dev
)

windows=(
  # the Windows build: MinGW-w64 and GoogleTest's sources to build it with
  g++-mingw-w64-x86-64 googletest
  # Wine runs it (a static .exe needs no 32-bit parts); fonts-wine gives
  # the system fonts, MS Sans Serif among them
  wine wine64 fonts-wine
  # the Windows installer is made with NSIS
  nsis
)

browsers=(
  # the Chromium bridge's end-to-end test runs a real, headless browser
  chromium
  # the browser extension's end-to-end tests: real Firefox (driven through
  # Marionette) and Chromium (through its DevTools protocol, a WebSocket),
  # an https page with a certificate made on the spot
  firefox-esr python3-websocket openssl
)

packages=("${build[@]}" "${run[@]}")
for job in "$@"; do
  case $job in
  --demo) packages+=("${virtual_desktop[@]}") ;;
  --tests) packages+=("${tests[@]}" "${wayland[@]}") ;;
  --fuzz) packages+=("${fuzz[@]}") ;;
  --windows) packages+=("${windows[@]}") ;;
  --browsers) packages+=("${browsers[@]}") ;;
  *)
    sed -n '2,13s/^# \{0,1\}//p' "$0" >&2
    exit 2
    ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "setup: installing ${missing[*]}"
  # Another package manager (unattended upgrades, a software centre) may hold
  # the lock: wait for it up to ten minutes instead of failing at once.
  wait_for_lock=(-o DPkg::Lock::Timeout=600)
  $sudo apt-get "${wait_for_lock[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait_for_lock[@]}" install -y \
    --no-install-recommends "${missing[@]}"
fi
