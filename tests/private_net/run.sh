#!/bin/sh
# Runs a command in a private network and mount namespace in which names
# resolve from this folder's hosts file alone, so that no lookup can leave
# the machine and every answer is known.
#   run.sh COMMAND [ARGS...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# The inner script is the namespace's own, expanded there.
# shellcheck disable=SC2016
exec unshare --mount --net -- sh -c '
  here=$1; shift
  mount --bind "$here/hosts" /etc/hosts
  mount --bind "$here/host.conf" /etc/host.conf
  mount --bind "$here/nsswitch.conf" /etc/nsswitch.conf
  ip link set lo up
  exec "$@"' sh "$here" "$@"
