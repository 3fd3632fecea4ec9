#!/bin/sh
# Installs the build into a fresh prefix, as `cmake --install build --prefix
# ~/.local` does, and finds PROGRAM on a PATH that holds only its bin (and,
# with "man", its manual page where man looks for it).
#   install_test.sh CMAKE BUILD_DIR [PROGRAM [man]]
set -eu
cmake=$1
build=$2
program=${3:-korvalin-chromium}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
found=$(PATH="$prefix/bin" command -v "$program")
test "$found" = "$prefix/bin/$program"
PATH="$prefix/bin:$PATH" "$program" --help | grep -q "^usage: $program"
if [ "${4:-}" = man ]; then
  page="$prefix/share/man/man1/$program.1"
  test -f "$page"
  # Where man-db is installed, man finds the page by the program's name.
  if command -v man >/dev/null; then
    MANPATH="$prefix/share/man" man -w "$program" | grep -qx "$page"
  fi
fi
echo "installed $found"
