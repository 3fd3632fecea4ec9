"""/etc made writable in this process's private mount namespace, with a
package's /etc files laid in: an overlay whose upper layer is a scratch
folder, so that what a test's commands write below /etc (an
administrator's policy files) lands there and the machine's own /etc stays
as it was, whatever folders it has or lacks. Files mounted over parts of
/etc before (the private network's hosts file) are copied into the upper
layer, since an overlay shows the folder below them: they read as before.

    etc = WritableEtc(scratch, [package_root + "/etc"])
    ...
    etc.remove()
"""

import os
import shutil
import subprocess


def _mount_points_below(folder):
    with open("/proc/self/mountinfo") as f:
        points = [line.split()[4] for line in f]
    # mountinfo writes a blank and a few other characters as octal escapes.
    points = [p.encode().decode("unicode_escape") for p in points]
    return [p for p in points if p.startswith(folder.rstrip("/") + "/")]


class WritableEtc:
    def __init__(self, scratch, layers=()):
        upper, work = os.path.join(scratch, "etc-upper"), os.path.join(scratch, "etc-work")
        os.makedirs(upper)
        os.makedirs(work)
        for point in _mount_points_below("/etc"):
            if os.path.isfile(point):
                copy = os.path.join(upper, os.path.relpath(point, "/etc"))
                os.makedirs(os.path.dirname(copy), exist_ok=True)
                shutil.copyfile(point, copy)
        lower = ":".join([*layers, "/etc"])
        subprocess.run(["mount", "-t", "overlay", "overlay", "-o",
                        f"lowerdir={lower},upperdir={upper},workdir={work}", "/etc"],
                       check=True, capture_output=True)
        self.upper = upper
        self._mounted = True

    def remove(self):
        """/etc as it was before; lazily, as a program may still hold a file."""
        if self._mounted:
            subprocess.run(["umount", "-l", "/etc"], check=True)
            self._mounted = False
