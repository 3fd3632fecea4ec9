#!/bin/sh
# Runs a command in a private mount namespace whose /etc/korvalin is a
# folder of its own, empty at the start, so that a test plays the
# administrator there and never reads or writes this machine's. The rest of
# /etc is the machine's, seen through an overlay whose changes go to a
# scratch folder, removed at the end.
#   run.sh COMMAND [ARGS...]
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/upper" "$scratch/work" "$scratch/korvalin"
# The inner script is the namespace's own, expanded there.
# shellcheck disable=SC2016
unshare --mount -- sh -c '
  scratch=$1; shift
  mount -t overlay overlay -o "lowerdir=/etc,upperdir=$scratch/upper,workdir=$scratch/work" /etc
  mkdir -p /etc/korvalin
  mount --bind "$scratch/korvalin" /etc/korvalin
  exec "$@"' sh "$scratch" "$@"
