"""Packages unpacked with `dpkg -x` and laid over the system's folders in
this process's private mount namespace: every program started afterwards
sees the files where an install would have put them, while the machine's
own folders stay untouched (tests/private_net/run.sh makes the namespace,
and it goes with the test's processes however the test ends).

    installed = UnpackedInstall([root_of_ours, root_of_another_package])
    ...
    installed.remove()      # the folders as they were
"""

import os
import subprocess


def _outermost(folders):
    return sorted(f for f in folders
                  if not any(g != f and f.startswith(g.rstrip("/") + "/") for g in folders))


class UnpackedInstall:
    """Each system folder that holds a file of the roots gets a read-only
    overlay: the roots' copies of it above the system's own. Only the
    deepest folder the system already has is covered, so that the rest of
    the system stays the machine's."""

    def __init__(self, roots):
        self.roots = roots
        self.folders = _outermost(self._covered())
        self._mounted = []
        try:
            for folder in self.folders:
                layers = [os.path.join(root, folder.lstrip("/")) for root in roots]
                layers = [layer for layer in layers if os.path.isdir(layer)] + [folder]
                subprocess.run(["mount", "-t", "overlay", "overlay", "-o",
                                "lowerdir=" + ":".join(layers), folder],
                               check=True, capture_output=True)
                self._mounted.append(folder)
        except BaseException:
            self.remove()
            raise

    def _covered(self):
        """The deepest existing system folder above each file of the roots."""
        covered = set()
        for root in self.roots:
            for folder, _, names in os.walk(root):
                if not names:
                    continue
                system = "/" + os.path.relpath(folder, root)
                while not os.path.isdir(system):
                    system = os.path.dirname(system)
                if system in ("/", "/usr", "/etc"):
                    raise AssertionError(f"{root} would cover all of {system}")
                covered.add(system)
        return covered

    def remove(self):
        """Takes every overlay away again, innermost first; lazily, since a
        program that ended may still be leaving a folder."""
        while self._mounted:
            subprocess.run(["umount", "-l", self._mounted.pop()], check=True)
