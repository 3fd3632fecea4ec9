# shellcheck shell=sh
# Sourced by Debian's /usr/bin/chromium, after its own "extensions" file
# (this one's name sorts after it): every extension folder of
# /usr/share/chromium/extensions/ loads, whatever else lies beside it.
#
# Debian's file passes every entry there as `ls -dm` lists them, joined by
# ", ". The wrapper expands the flags unquoted, so the blank splits the
# list: only the first entry loads (with a trailing comma) and each further
# one is opened as a page; a regular file among them is passed too, and
# fails to load. This takes that flag out and passes one list of the
# folders alone, joined by commas alone.
#
# A folder whose path the wrapper cannot pass is left out: a blank, a tab
# or a line end splits it into words, a comma splits Chromium's own list,
# and *, ? or [ make the unquoted word a pattern that the shell may expand
# into other names. No path can be quoted there, so such a folder cannot
# load this way at all; leaving it out keeps it from breaking the others.
#
# Korvalin's own folder is left out too while Korvalin's policy is in force
# (korvalin-browser-policy on chromium): the policy installs the signed copy
# of the same extension, and two copies would each start a host of their
# own, two answers for one browser.
korvalin_folders=
for korvalin_folder in /usr/share/chromium/extensions/*; do
  test -d "$korvalin_folder" || continue
  if [ "$korvalin_folder" = /usr/share/chromium/extensions/korvalin ] &&
    [ -e /etc/chromium/policies/managed/korvalin.json ]; then
    continue
  fi
  case "$korvalin_folder" in
    *[[:space:],*?[]*) continue ;;
  esac
  korvalin_folders="${korvalin_folders:+$korvalin_folders,}$korvalin_folder"
done
# Debian's flag, made as Debian makes it, so that it can be cut out.
# shellcheck disable=SC2012
korvalin_debian="--load-extension=$(ls -dm /usr/share/chromium/extensions/* 2>/dev/null | tr -d '\n')"
if [ "$korvalin_debian" != "--load-extension=$korvalin_folders" ]; then
  case "$CHROMIUM_FLAGS" in
    *"$korvalin_debian"*)
      CHROMIUM_FLAGS="${CHROMIUM_FLAGS%%"$korvalin_debian"*}${CHROMIUM_FLAGS#*"$korvalin_debian"}"
      ;;
  esac
  if [ -n "$korvalin_folders" ]; then
    CHROMIUM_FLAGS="$CHROMIUM_FLAGS --load-extension=$korvalin_folders"
  fi
  export CHROMIUM_FLAGS
fi
unset korvalin_folders korvalin_folder korvalin_debian
