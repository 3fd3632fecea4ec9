#!/bin/sh
# Installs the build into a fresh prefix and finds the extension where the
# docs send a person: the .xpi for Firefox, a zip with the manifest at its
# root, and the folder for Chromium's "Load unpacked" with every file its
# manifest names.
#   install_extension_test.sh CMAKE BUILD_DIR
set -eu
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
extension=$prefix/share/korvalin/extension
xpi=$extension/korvalin-page-watch.xpi
unzip -Z1 "$xpi" | grep -qx manifest.json
unzip -p "$xpi" manifest.json | grep -q '"id": "page-watch@korvalin.invalid"'
folder=$extension/chromium
for file in manifest.json $(grep -o '"[a-z_]*\.\(js\|html\)"' "$folder/manifest.json" | tr -d '"'); do
  test -f "$folder/$file" || { echo "missing $folder/$file"; exit 1; }
done
grep -q '"service_worker": "background.js"' "$folder/manifest.json"
echo "installed $xpi and $folder"
