#!/bin/sh
# Runs a checker over the checkout's tracked files that match the patterns,
# so that build folders and scratch files are never judged:
#   tracked_files_check.sh SOURCE_DIR 'PATTERN...' CHECKER [ARGS...]
# Outside a git checkout there is no list of tracked files: exit 77, which
# CTest reports as skipped.
set -euf
source_dir=$1
patterns=$2
shift 2
cd "$source_dir"
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "tracked_files_check: $source_dir is not a git checkout" >&2
  exit 77
fi
# The patterns split at blanks and, with -f, are never globbed here.
# shellcheck disable=SC2086
git ls-files -z -- $patterns | xargs -0 -r "$@"
