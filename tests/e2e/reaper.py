"""Cleans up after a desktop whose test process may die without doing so.

Started by Desktop with a pipe as standard input; when the pipe closes (the
test process closed the desktop, or was killed), it ends every process that
carries the desktop's marker and removes the desktop's directory.

    python3 reaper.py MARKER_VARIABLE DIRECTORY KEEP(0|1)
"""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from processes import kill_marked  # noqa: E402


def main():
    variable, directory, keep = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
    while sys.stdin.buffer.read(4096):
        pass
    kill_marked(variable, directory)
    if not keep:
        shutil.rmtree(directory, ignore_errors=True)


if __name__ == "__main__":
    main()
