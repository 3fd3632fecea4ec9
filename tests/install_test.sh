#!/bin/sh
# Installs the build into a fresh prefix, as `cmake --install build --prefix
# ~/.local` does, and finds the bridge on a PATH that holds only its bin.
#   install_test.sh CMAKE BUILD_DIR
set -eu
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
found=$(PATH="$prefix/bin" command -v korvalin-chromium)
test "$found" = "$prefix/bin/korvalin-chromium"
PATH="$prefix/bin:$PATH" korvalin-chromium --help | grep -q '^usage: korvalin-chromium'
echo "installed $found"
