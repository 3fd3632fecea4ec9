# shellcheck shell=sh
# Sourced by Debian's /usr/bin/chromium, after its own "extensions" file
# (this one's name sorts after it): every folder of
# /usr/share/chromium/extensions/ loads, however many packages put one there.
#
# Debian's file passes the folders as `ls -dm` lists them, joined by ", ".
# The wrapper expands the flags unquoted, so with two folders or more the
# blank splits the list: only the first folder loads and each further one
# is opened as a page. This replaces that flag by one list joined by commas
# alone. With one folder or none there is nothing to mend.
korvalin_folders=
for korvalin_folder in /usr/share/chromium/extensions/*; do
  test -d "$korvalin_folder" || continue
  korvalin_folders="${korvalin_folders:+$korvalin_folders,}$korvalin_folder"
done
case "$korvalin_folders" in
  *,*)
    # Debian's flag, made as Debian makes it, so that it can be cut out.
    # shellcheck disable=SC2012
    korvalin_split="--load-extension=$(ls -dm /usr/share/chromium/extensions/* 2>/dev/null | tr -d '\n')"
    case "$CHROMIUM_FLAGS" in
      *"$korvalin_split"*)
        CHROMIUM_FLAGS="${CHROMIUM_FLAGS%%"$korvalin_split"*}${CHROMIUM_FLAGS#*"$korvalin_split"}"
        ;;
    esac
    export CHROMIUM_FLAGS="$CHROMIUM_FLAGS --load-extension=$korvalin_folders"
    ;;
esac
unset korvalin_folders korvalin_folder korvalin_split
