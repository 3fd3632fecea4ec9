"""The X windows of a desktop, seen from outside as a window manager or a
person sees them: titles, properties, geometry, keys and the close box."""

import ctypes
import ctypes.util
import re
import subprocess
import time

from waiting import wait_until

TOOL_TIMEOUT = 10.0

# _MOTIF_WM_HINTS bits: flags, then the window functions it allows.
_MWM_HINTS_FUNCTIONS = 1
_MWM_HINTS_DECORATIONS = 2
_MWM_FUNCTIONS = {2: "resize", 4: "move", 8: "minimize", 16: "maximize", 32: "close"}
_MWM_DECORATIONS = {2: "border", 4: "resizeh", 8: "title", 16: "menu", 32: "minimize",
                    64: "maximize"}


class Geometry:
    """A window's client area in root coordinates, and its map state."""

    def __init__(self, x, y, width, height, map_state):
        self.x, self.y, self.width, self.height = x, y, width, height
        self.map_state = map_state

    @property
    def viewable(self):
        return self.map_state == "IsViewable"

    @property
    def rect(self):
        return (self.x, self.y, self.width, self.height)

    def __repr__(self):
        return f"<Geometry {self.width}x{self.height}+{self.x}+{self.y} {self.map_state}>"


class Windows:
    def __init__(self, env):
        self.env = env

    def _run(self, *argv, check=True):
        result = subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=TOOL_TIMEOUT)
        if check and result.returncode != 0:
            raise RuntimeError(f"{' '.join(argv)} failed with {result.returncode}: "
                               f"{result.stderr.decode(errors='replace').strip()}")
        return result

    # -- finding ------------------------------------------------------------

    def find(self, title, viewable=None, pid=None):
        """Ids of the client windows whose title is exactly `title`;
        `viewable` True or False keeps only mapped or unmapped ones, `pid`
        only those of that process."""
        # xdotool matches case-insensitively and by substring: confirm
        # each candidate's exact title.
        pattern = "^" + re.escape(title) + "$"
        found = self._run("xdotool", "search", "--name", pattern, check=False)
        ids = [int(line) for line in found.stdout.decode().split()]
        ids = [wid for wid in ids if self._title_or_none(wid) == title]
        if pid is not None:
            ids = [wid for wid in ids if self.pid(wid) == pid]
        if viewable is not None:
            ids = [wid for wid in ids if self.is_viewable(wid) == viewable]
        return ids

    def wait_for(self, title, viewable=True, pid=None, timeout=10.0):
        """Waits until exactly one window titled `title` is on the screen
        (or, with viewable False, exists unmapped) and gives its id."""
        def one():
            ids = self.find(title, viewable, pid)
            if len(ids) > 1:
                raise AssertionError(f"{len(ids)} windows titled {title!r}: {ids}")
            return ids[0] if ids else None
        return wait_until(one, timeout, what=f"a window titled {title!r}")

    def assert_stays_absent(self, title, seconds, pid=None):
        """Watches for `seconds` and fails as soon as a window titled
        `title` is on the screen."""
        deadline = time.monotonic() + seconds
        while True:
            shown = self.find(title, viewable=True, pid=pid)
            if shown:
                raise AssertionError(f"window {title!r} appeared: {shown}")
            if time.monotonic() >= deadline:
                return
            time.sleep(0.1)

    def is_viewable(self, wid):
        """True when the window is mapped and so on the screen; False also
        for a window that no longer exists."""
        result = self._run("xwininfo", "-id", str(wid), check=False)
        return result.returncode == 0 and b"Map State: IsViewable" in result.stdout

    def window_manager_running(self):
        out = self._run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
        return b"window id #" in out.stdout

    # -- properties ---------------------------------------------------------

    def xprop(self, wid, name):
        """xprop's line(s) for one property, as it prints them (without the
        name): e.g. " = _NET_WM_STATE_ABOVE, ..." or ":\\n\\t\\tminimum...";
        None when the window lacks it or no longer exists."""
        # A window may go between finding and reading it: that reads as
        # "no such property" rather than as an error.
        out = self._run("xprop", "-id", str(wid), name, check=False).stdout.decode()
        match = re.match(re.escape(name) + r"\([^)]*\)", out)
        return out[match.end():].rstrip() if match else None

    def xprop_line(self, wid, name):
        """The whole of xprop's output for one property, for reports."""
        return self._run("xprop", "-id", str(wid), name).stdout.decode().rstrip()

    def title(self, wid):
        title = self._title_or_none(wid)
        if title is None:
            raise AssertionError(f"window {wid:#x} has no title")
        return title

    def _title_or_none(self, wid):
        for name in ("_NET_WM_NAME", "WM_NAME"):
            result = self._run("xprop", "-id", str(wid), name, check=False)
            match = re.match(r'[^=]*= "(.*)"\s*$', result.stdout.decode(), re.S)
            if result.returncode == 0 and match:
                return match.group(1).replace('\\"', '"').replace("\\\\", "\\")
        return None

    def atoms(self, wid, name):
        """An atom-list property (_NET_WM_STATE, _NET_WM_ALLOWED_ACTIONS) as
        a set of atom names; empty when the window lacks it."""
        value = self.xprop(wid, name)
        if value is None or "=" not in value:
            return set()
        return {atom.strip() for atom in value.split("=", 1)[1].split(",") if atom.strip()}

    def state(self, wid):
        return self.atoms(wid, "_NET_WM_STATE")

    def allowed_actions(self, wid):
        return self.atoms(wid, "_NET_WM_ALLOWED_ACTIONS")

    def normal_hints(self, wid):
        """WM_NORMAL_HINTS as a dict: 'minimum size' -> (w, h),
        'maximum size' -> (w, h), 'location' -> (x, y), ..."""
        value = self.xprop(wid, "WM_NORMAL_HINTS") or ""
        hints = {}
        for line in value.splitlines():
            match = re.match(r"\s*(?:user|program) specified (.+?): (-?\d+)(?:,| by) (-?\d+)", line)
            if match:
                hints[match.group(1)] = (int(match.group(2)), int(match.group(3)))
        return hints

    def motif_hints(self, wid):
        """_MOTIF_WM_HINTS decoded: {'functions': set or None,
        'decorations': set or None}; None means the window does not
        restrict that part (all allowed)."""
        value = self.xprop(wid, "_MOTIF_WM_HINTS")
        if value is None or "=" not in value:
            return {"functions": None, "decorations": None}
        fields = [int(v, 0) for v in value.split("=", 1)[1].split(",")]
        flags = fields[0]
        return {
            "functions": _decode_motif(fields[1], _MWM_FUNCTIONS)
            if flags & _MWM_HINTS_FUNCTIONS else None,
            "decorations": _decode_motif(fields[2], _MWM_DECORATIONS)
            if flags & _MWM_HINTS_DECORATIONS else None,
        }

    def geometry(self, wid):
        out = self._run("xwininfo", "-id", str(wid)).stdout.decode()

        def field(label):
            return re.search(rf"^\s*{label}:\s*(\S+)", out, re.M).group(1)
        return Geometry(int(field("Absolute upper-left X")), int(field("Absolute upper-left Y")),
                        int(field("Width")), int(field("Height")), field("Map State"))

    def frame_extents(self, wid):
        """_NET_FRAME_EXTENTS, the frame the window manager put round the
        window: (left, right, top, bottom); None before it is managed."""
        value = self.xprop(wid, "_NET_FRAME_EXTENTS")
        if value is None or "=" not in value:
            return None
        return tuple(int(v) for v in value.split("=", 1)[1].split(","))

    def outer_rect(self, wid):
        """The window with its frame: (x, y, width, height) on the screen."""
        client = self.geometry(wid)
        left, right, top, bottom = self.frame_extents(wid)
        return (client.x - left, client.y - top, client.width + left + right,
                client.height + top + bottom)

    def wm_state(self, wid):
        """WM_STATE's state as xprop names it ("Normal", "Iconic",
        "Withdrawn"), or None when the window manager set none."""
        value = self.xprop(wid, "WM_STATE") or ""
        match = re.search(r"window state:\s*(\w+)", value)
        return match.group(1) if match else None

    def windows_of_client(self, wid):
        """Every window in the tree that the X client owning `wid` made,
        mapped or not: those whose resource id has the same client bits."""
        mask = self._resource_id_mask()
        tree = self._run("xwininfo", "-root", "-tree").stdout.decode()
        ids = [int(v, 16) for v in re.findall(r"^\s*(0x[0-9a-f]+)", tree, re.M)]
        return [other for other in ids if other & ~mask == wid & ~mask]

    def _resource_id_mask(self):
        """The bits of a resource id that a client chooses; the others name
        the client. The X server tells every client in its connection setup."""
        xcb = ctypes.CDLL(ctypes.util.find_library("xcb"))
        xcb.xcb_connect.restype = ctypes.c_void_p
        xcb.xcb_get_setup.restype = ctypes.POINTER(ctypes.c_uint32)
        xcb.xcb_get_setup.argtypes = [ctypes.c_void_p]
        xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]
        connection = xcb.xcb_connect(self.env["DISPLAY"].encode(), None)
        try:
            # xcb_setup_t: 12 bytes of status and versions, then the
            # resource id base and mask.
            return xcb.xcb_get_setup(connection)[4]
        finally:
            xcb.xcb_disconnect(connection)

    def stacking(self):
        """The window manager's client windows, bottom to top
        (_NET_CLIENT_LIST_STACKING)."""
        out = self._run("xprop", "-root", "_NET_CLIENT_LIST_STACKING", check=False).stdout
        return [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", out.decode())]

    def pid(self, wid):
        value = self.xprop(wid, "_NET_WM_PID")
        return int(value.split("=")[1]) if value and "=" in value else None

    # -- acting as a person -------------------------------------------------

    def activate(self, wid):
        """Brings `wid` to the front with the focus, as a click on it would."""
        self._run("xdotool", "windowactivate", "--sync", str(wid))
        wait_until(lambda: self._focused_within(wid), 5.0, what=f"focus on window {wid:#x}")

    def press_key(self, wid, key):
        """Gives `wid` the focus as a click would and types `key` (an X key
        name such as "Return") into it."""
        self.activate(wid)
        self._run("xdotool", "key", "--clearmodifiers", key)

    def _focused_within(self, wid):
        focus = self._run("xdotool", "getwindowfocus", "-f", check=False).stdout.decode().strip()
        return focus.isdigit() and int(focus) == wid

    def iconify(self, wid, how):
        """Asks the window manager to iconify the window, as its minimise
        button does: "WM_CHANGE_STATE" (the ICCCM request) or
        "_NET_WM_STATE_HIDDEN" (the EWMH one)."""
        if how == "WM_CHANGE_STATE":
            self._run("xdotool", "windowminimize", str(wid))
        elif how == "_NET_WM_STATE_HIDDEN":
            self._run("wmctrl", "-i", "-r", hex(wid), "-b", "add,hidden")
        else:
            raise ValueError(how)

    def close(self, wid):
        """Asks the window manager to close the window, as its close box does."""
        self._run("wmctrl", "-i", "-c", hex(wid))


def _decode_motif(bits, names):
    listed = {name for bit, name in names.items() if bits & bit}
    # Bit 0 ("all") inverts the meaning: everything except what is listed.
    return set(names.values()) - listed if bits & 1 else listed
