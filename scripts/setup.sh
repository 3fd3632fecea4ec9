#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests
# need. Idempotent: it only calls apt-get when a package is missing.
#   setup.sh             the Linux build and its tests
#   setup.sh --windows   also the Windows build and Wine to run it
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkgconf libxcb1-dev qt6-base-dev libgtest-dev libgmock-dev
  libbenchmark-dev
  # repeated builds on the same machine reuse what they compiled before
  ccache
  # fuzz targets: clang with the libFuzzer and sanitizer run-times
  clang libclang-rt-14-dev
  # the Chromium bridge: an HTTP client for the browser's DevTools endpoint
  # and a JSON parser for its answers
  libcurl4-openssl-dev nlohmann-json3-dev
  # run
  libqt6widgets6 fonts-dejavu-core
  # end-to-end tests: a virtual display, a window manager, window tools,
  # screenshots, the accessibility bus and its Python client
  xvfb openbox x11-utils xdotool wmctrl imagemagick dbus at-spi2-core
  gir1.2-atspi-2.0 python3-gi
  # private network and mount namespaces for resolver tests
  util-linux iproute2
  # locale sources, so tests can build a locale with a comma separator
  locales
  # the Chromium bridge's end-to-end test runs a real, headless browser
  chromium
  # the browser extension's end-to-end tests: real Firefox (driven through
  # Marionette) and Chromium (through its DevTools protocol, a WebSocket),
  # an https page with a certificate made on the spot; its background logic
  # runs under Node's own test runner
  firefox-esr python3-websocket openssl nodejs
)

if [ "${1:-}" = "--windows" ]; then
  packages+=(
    # the Windows build: MinGW-w64 and GoogleTest's sources to build it with
    g++-mingw-w64-x86-64 googletest python3
    # Wine runs it (a static .exe needs no 32-bit parts); fonts-wine gives
    # the system fonts, MS Sans Serif among them
    wine wine64 fonts-wine
    # the Windows installer is made with NSIS
    nsis
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
