"""Packages unpacked with `dpkg -x` laid over the system's folders, and a
Korvalin installed on the machine hidden, in this process's private mount
namespace: every program started afterwards sees the files where an
install would have put them, and none of the machine's own Korvalin,
while the machine's folders stay untouched (tests/private_net/run.sh makes
the namespace, and it goes with the test's processes however the test
ends).

    installed = UnpackedInstall([root_of_ours, root_of_another_package])
    ...
    installed.remove()      # the folders as they were

    hidden = HiddenKorvalin()   # the machine's own install out of sight
    ...
    hidden.remove()
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from installed_layout import MANIFEST_DIRS  # noqa: E402

HOST_MANIFEST = "korvalin.browser_host.json"
# What an install puts where the browsers and a PATH search find it, beside
# the host manifests: the programs (named korvalin*) in the system's
# program folders, and on /usr the extension where Debian's browsers load
# it by themselves (doc/packaging.md).
PROGRAM_FOLDERS = ("/usr/local/bin", "/usr/local/sbin", "/usr/bin", "/usr/sbin", "/bin", "/sbin")
SYSTEM_PLACES = (
    "/usr/share/chromium/extensions/korvalin",
    "/etc/chromium.d/korvalin-extensions",
    "/usr/share/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}/"
    "page-watch@korvalin.invalid",
    "/usr/libexec/korvalin",
    "/usr/local/libexec/korvalin",
)
PACKAGE = "korvalin"


def _outermost(folders):
    return sorted(f for f in folders
                  if not any(g != f and f.startswith(g.rstrip("/") + "/") for g in folders))


def _unescaped(field):
    """A path of /proc/self/mountinfo, whose blanks and backslashes are
    written as octal escapes."""
    out, i = "", 0
    while i < len(field):
        if field[i] == "\\" and field[i + 1:i + 4].isdigit():
            out += chr(int(field[i + 1:i + 4], 8))
            i += 4
        else:
            out += field[i]
            i += 1
    return out


def _mounts_inside(folder):
    """The outermost mount points strictly inside `folder`."""
    with open("/proc/self/mountinfo") as f:
        points = [_unescaped(line.split()[4]) for line in f]
    inside = [p for p in points if p.startswith(folder.rstrip("/") + "/")]
    return _outermost(set(inside))


def _run(argv):
    subprocess.run(argv, check=True, capture_output=True)


def _lay_over(folder, layers):
    """A read-only overlay of `layers` (the topmost first) on `folder`.
    What is mounted inside the folder (the test's /etc/hosts, say) stays
    where it is: the overlay is made aside, those mounts are carried into
    it, and then it is moved onto the folder."""
    inside = _mounts_inside(folder)
    options = ["-o", "lowerdir=" + ":".join(layers)]
    if not inside:
        _run(["mount", "-t", "overlay", "overlay", *options, folder])
        return
    aside = tempfile.mkdtemp(prefix="korvalin-overlay-")
    try:
        _run(["mount", "-t", "overlay", "overlay", *options, aside])
        try:
            for point in inside:
                _run(["mount", "--rbind", point, aside + point[len(folder.rstrip("/")):]])
            _run(["mount", "--move", aside, folder])
        except BaseException:
            subprocess.run(["umount", "-l", aside], check=False)
            raise
    finally:
        os.rmdir(aside)


class UnpackedInstall:
    """Each system folder that holds a file of the roots gets a read-only
    overlay: the roots' copies of it above the system's own. Only the
    deepest folder the system already has is covered, so that the rest of
    the system stays the machine's; where that is /etc or /usr itself (a
    machine with no /etc/opt, say), that is covered, and what is mounted
    inside it stays."""

    def __init__(self, roots):
        self.roots = roots
        self.folders = _outermost(self._covered())
        self._mounted = []
        try:
            for folder in self.folders:
                layers = [os.path.join(root, folder.lstrip("/")) for root in roots]
                layers = [layer for layer in layers if os.path.isdir(layer)] + [folder]
                _lay_over(folder, layers)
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
                system = os.path.normpath(system)
                while not os.path.isdir(system):
                    system = os.path.dirname(system)
                if system == "/":
                    raise AssertionError(f"{root} would cover all of /")
                covered.add(system)
        return covered

    def remove(self):
        """Takes every overlay away again, innermost first; lazily, since a
        program that ended may still be leaving a folder."""
        while self._mounted:
            subprocess.run(["umount", "-l", self._mounted.pop()], check=True)


def _package_paths():
    """The files and folders of the Debian package korvalin on this
    machine, installed or removed with its configuration files left."""
    listed = subprocess.run(["dpkg-query", "-L", PACKAGE], capture_output=True, text=True)
    if listed.returncode != 0:
        return set()
    return {os.path.normpath(line) for line in listed.stdout.splitlines() if line.startswith("/")}


def _package_only(paths):
    """The outermost of the package's `paths` that hold nothing of anyone
    else's: a folder it shares (/usr/bin) stays, what of it is the
    package's goes."""
    def only_ours(path):
        if os.path.islink(path) or not os.path.isdir(path):
            return True
        return all(os.path.join(path, name) in paths and only_ours(os.path.join(path, name))
                   for name in os.listdir(path))
    return _outermost({p for p in paths if os.path.lexists(p) and only_ours(p)})


def installed_korvalin():
    """The paths of a Korvalin installed on this machine that a browser or
    a PATH search would meet: the package's own, and those of an install
    from source for /usr or /usr/local."""
    found = set(_package_only(_package_paths()))
    for folder in PROGRAM_FOLDERS:
        if os.path.islink(folder) or not os.path.isdir(folder):
            continue
        found.update(os.path.join(folder, name) for name in os.listdir(folder)
                     if name.startswith("korvalin"))
    for folder in MANIFEST_DIRS:
        found.add(os.path.join("/", folder, HOST_MANIFEST))
    found.update(SYSTEM_PLACES)
    return _outermost({p for p in found if os.path.lexists(p)})


class HiddenKorvalin:
    """Korvalin installed on the machine, out of sight of this namespace:
    each of its paths is whited out, so that it is not there at all, as on
    a machine without it. The overlays cover /usr and /etc whole (what is
    mounted inside them stays), so that an UnpackedInstall made later lays
    over folders of this view, never around one of its overlays. Nothing is
    laid over when nothing is installed."""

    def __init__(self):
        self.paths = installed_korvalin()
        self._root = tempfile.mkdtemp(prefix="korvalin-hidden-")
        self.folders = []
        try:
            for path in self.paths:
                whiteout = os.path.join(self._root, path.lstrip("/"))
                os.makedirs(os.path.dirname(whiteout), exist_ok=True)
                # An overlay takes a character device 0/0 in a layer for
                # "no such file" in the layers below.
                os.mknod(whiteout, 0o600 | stat.S_IFCHR, os.makedev(0, 0))
            for top in sorted({"/" + path.lstrip("/").split("/")[0] for path in self.paths}):
                _lay_over(top, [os.path.join(self._root, top.lstrip("/")), top])
                self.folders.append(top)
        except BaseException:
            self.remove()
            raise

    def remove(self):
        while self.folders:
            subprocess.run(["umount", "-l", self.folders.pop()], check=True)
        shutil.rmtree(self._root, ignore_errors=True)
