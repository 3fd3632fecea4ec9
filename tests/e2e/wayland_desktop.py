"""A private Wayland desktop for end-to-end tests: a headless Wayland
compositor, with XWayland unless asked otherwise, and both variables set as
a Wayland session sets them (WAYLAND_DISPLAY, DISPLAY for XWayland,
XDG_SESSION_TYPE=wayland); a session bus and the accessibility bus; all in
a temporary directory of its own, like Desktop.

    with WaylandDesktop(KWIN) as desktop:
        window = Korvalin(desktop, files).start().status_window()  # on XWayland
        desktop.screen.shot("name", window)                         # that window's picture
"""

import os
import pwd
import re
import shutil
import subprocess
import tempfile

from desktop import Desktop, START_TIMEOUT, SCREEN_SIZE, _alive
from screen import Screen
from waiting import wait_until
from windows import Windows

SOCKET = "wayland-e2e"  # inside the desktop's own XDG_RUNTIME_DIR

# Where X servers make their sockets; XWayland expects it to exist, as the
# system makes it at boot for any X server.
X11_SOCKET_DIR = "/tmp/.X11-unix"


class Compositor:
    """One headless compositor: how it is started and how it tells the
    X display of its XWayland."""

    name = ""
    program = ""
    desktop_name = ""  # XDG_CURRENT_DESKTOP in its sessions
    # What the programs of its session are told, and tests need too.
    session_variables = ("DISPLAY", "XAUTHORITY")

    def installed(self):
        return shutil.which(self.program) is not None

    def socket(self, desktop, process):
        """The name of its Wayland socket once it is there, else None."""
        return SOCKET if os.path.exists(os.path.join(desktop.runtime_dir, SOCKET)) else None

    def argv(self, desktop, xwayland, reporter):
        raise NotImplementedError

    def x_session(self, desktop, process):
        """{DISPLAY: ..., XAUTHORITY: ...} as the compositor gives them to
        the programs of its session; None until known."""
        return _reported_env(desktop, self.session_variables)


class Weston(Compositor):
    name, program, desktop_name = "weston", "weston", "weston"

    def argv(self, desktop, xwayland, reporter):
        width, height = desktop.screen_size
        # --debug offers the screenshooter protocol, for pictures of the screen.
        return (["weston", "--backend=headless-backend.so", "--use-pixman", f"--socket={SOCKET}",
                 "--idle-time=0", f"--width={width}", f"--height={height}", "--debug"]
                + (["--xwayland"] if xwayland else []))

    def screenshot(self, desktop, path):
        """Writes a picture of weston's whole output to `path`."""
        with tempfile.TemporaryDirectory(dir=desktop.dir) as directory:
            subprocess.run(["weston-screenshooter"], cwd=directory, env=desktop.env, check=True,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
            shot, = os.listdir(directory)
            shutil.move(os.path.join(directory, shot), path)

    def x_session(self, desktop, process):
        # Weston starts no program of the session; its log names the display.
        match = re.search(r"xserver listening on display (:\d+)", process.errors())
        return {"DISPLAY": match.group(1)} if match else None


class KWin(Compositor):
    name, program, desktop_name = "KWin", "kwin_wayland", "KDE"

    def argv(self, desktop, xwayland, reporter):
        # The installed binary has a file capability, which makes it refuse
        # to run as root; a plain copy has none.
        copy = desktop.path("kwin_wayland")
        shutil.copyfile(shutil.which(self.program), copy)
        os.chmod(copy, 0o755)
        width, height = desktop.screen_size
        return ([copy, "--virtual", "--socket", SOCKET, "--no-lockscreen", "--width", str(width),
                 "--height", str(height)] + (["--xwayland"] if xwayland else []) + [reporter])


class Mutter(Compositor):
    name, program, desktop_name = "mutter", "mutter", "GNOME"

    def argv(self, desktop, xwayland, reporter):
        width, height = desktop.screen_size
        return (["mutter", "--wayland", "--headless", "--virtual-monitor", f"{width}x{height}",
                 f"--wayland-display={SOCKET}"] + ([] if xwayland else ["--no-x11"])
                + ["--", reporter])


class Sway(Compositor):
    """Sway, with `config` (lines of its configuration) added to the few
    lines a headless screen needs. Its headless backend refuses to run as
    root: as root it runs as nobody, in the desktop's runtime directory,
    which is then nobody's."""

    name, program, desktop_name = "sway", "sway", "sway"
    session_variables = ("DISPLAY", "SWAYSOCK")  # swaymsg finds sway by SWAYSOCK
    NOBODY = 65534

    def __init__(self, config=()):
        self.config = list(config)

    def argv(self, desktop, xwayland, reporter):
        width, height = desktop.screen_size
        path = desktop.path("sway.conf")
        with open(path, "w") as f:
            f.write("\n".join([f"output HEADLESS-1 mode {width}x{height}",
                               f"xwayland {'enable' if xwayland else 'disable'}",
                               *self.config, f"exec {reporter}", ""]))
        os.chmod(path, 0o644)
        run_as = []
        if os.geteuid() == 0:
            os.chmod(desktop.dir, 0o711)
            os.chown(desktop.runtime_dir, self.NOBODY, self.NOBODY)
            run_as = ["setpriv", f"--reuid={self.NOBODY}", f"--regid={self.NOBODY}",
                      "--clear-groups", "--"]
        return run_as + ["env", "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                         "WLR_RENDERER=pixman", "sway", "-c", path]

    def socket(self, desktop, process):
        # Sway names its socket itself; its session's programs are told.
        return (_reported_env(desktop, ("WAYLAND_DISPLAY",), wanted="WAYLAND_DISPLAY")
                or {}).get("WAYLAND_DISPLAY")


WESTON, KWIN, MUTTER = Weston(), KWin(), Mutter()


class WaylandDesktop(Desktop):
    """A Desktop whose screen is a Wayland compositor's. With `xwayland`
    (the default) `display`, `windows` and `screen` are XWayland's; without
    it DISPLAY is not set and they are None."""

    def __init__(self, compositor, xwayland=True, screen_size=SCREEN_SIZE):
        super().__init__(screen_size)
        self.compositor = compositor
        self.xwayland = xwayland
        self.display = self.windows = self.screen = None

    def _start_servers(self):
        # The compositor is a client of the session bus, so the bus comes first.
        self._start_session_bus()
        self._start_compositor()
        self._start_accessibility_bus()

    def _start_compositor(self):
        if not self.compositor.installed():
            raise AssertionError(f"{self.compositor.name} is not installed "
                                 f"(scripts/setup.sh --tests installs it)")
        if self.xwayland and not os.path.isdir(X11_SOCKET_DIR):
            os.makedirs(X11_SOCKET_DIR, exist_ok=True)
            os.chmod(X11_SOCKET_DIR, 0o1777)
        reporter = self._session_reporter()
        process = self._start_base(self.compositor.argv(self, self.xwayland, reporter),
                                   self.compositor.name)
        socket = wait_until(
            lambda: _alive(process) and self.compositor.socket(self, process),
            START_TIMEOUT, what=f"{self.compositor.name}'s Wayland socket")
        self.env.update({"WAYLAND_DISPLAY": socket, "XDG_SESSION_TYPE": "wayland",
                         "XDG_CURRENT_DESKTOP": self.compositor.desktop_name})
        if not self.xwayland:
            return
        session = wait_until(
            lambda: _alive(process) and self.compositor.x_session(self, process),
            START_TIMEOUT, what=f"{self.compositor.name} to name its XWayland display")
        self.env.update({k: v for k, v in session.items() if v})
        self.display = self.env["DISPLAY"]
        self.windows = Windows(self.env)
        self.screen = Screen(self.env, self.path("screens"))
        # The first X client also starts XWayland where it starts on demand.
        wait_until(lambda: _alive(process) and self.windows.window_manager_running(),
                   START_TIMEOUT, what=f"{self.compositor.name}'s X window manager")

    def screen_shot(self, name):
        """A picture of the compositor's whole output, as a person sees it
        (weston only)."""
        path = self.screen.next_path(name)
        self.compositor.screenshot(self, path)
        return self.screen.read(path)

    def _session_reporter(self):
        """A program for the compositor to start in its session: it writes
        down the environment the session's programs get, then waits."""
        path = self.path("session-reporter")
        report = _report_path(self)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n"
                    # A session of another user (sway's, under root) lets
                    # the tests' tools onto its X display.
                    f'[ -z "$DISPLAY" ] || [ "$(id -u)" = {os.geteuid()} ] || '
                    f"xhost +si:localuser:{pwd.getpwuid(os.geteuid()).pw_name} >/dev/null\n"
                    f"env > '{report}.new' && mv '{report}.new' '{report}'\n"
                    "exec sleep 86400\n")
        os.chmod(path, 0o755)
        return path


def _report_path(desktop):
    # In the runtime directory, which the session's own user can write.
    return os.path.join(desktop.runtime_dir, "session.env")


def _reported_env(desktop, names, wanted="DISPLAY"):
    """The variables `names` as the session reporter found them; None
    until it has reported, or while `wanted` is not among them (XWayland
    not yet up)."""
    try:
        with open(_report_path(desktop)) as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return None
    env = dict(line.split("=", 1) for line in lines if "=" in line)
    return {name: env.get(name) for name in names} if env.get(wanted) else None
