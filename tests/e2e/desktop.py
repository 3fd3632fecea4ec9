"""A private desktop for end-to-end tests: a virtual X display with a window
manager, a session bus and the accessibility bus, all in a temporary
directory of their own, and every program started on it ended at the end.

    with Desktop() as desktop:
        helper = desktop.spawn(["tool", "--flag"], name="tool")
        helper.wait_for_line("ready")
        window = desktop.windows.wait_for("Exact title")
"""

import atexit
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from accessibility import Accessibility
from processes import Process, kill_marked
from screen import Screen
from waiting import wait_until
from windows import Windows

# Every process of a desktop carries this variable, so that teardown finds
# even those that were started by a bus daemon rather than by us.
MARKER = "KORVALIN_E2E_SESSION"

# Variables of the machine that would point a program at another display,
# bus or accessibility setup than the private one.
_FOREIGN = ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS",
            "AT_SPI_BUS_ADDRESS", "XAUTHORITY", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP",
            "SESSION_MANAGER", "LANGUAGE", "LC_ALL", "LC_NUMERIC", "LC_CTYPE", "LC_MESSAGES")

_REAPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reaper.py")

SCREEN_SIZE = (1024, 768)
START_TIMEOUT = 20.0


class Desktop:
    """Xvfb + openbox + session bus + accessibility bus.

    Attributes once started: `env` (the environment of every program on
    it), `dir` (its private temporary directory), `runtime_dir` (its
    XDG_RUNTIME_DIR), `display` (":N"), `windows` (Windows), `screen`
    (Screen) and `accessibility` (Accessibility).
    """

    def __init__(self, screen_size=SCREEN_SIZE):
        self.screen_size = screen_size
        self._processes = []
        self._base = []  # the desktop's own servers, ended last
        self._reaper = None
        self.dir = None

    # -- life cycle ---------------------------------------------------------

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.close()

    def start(self):
        _handle_termination()
        self.dir = tempfile.mkdtemp(prefix="korvalin-e2e-")
        _open_desktops.add(self)
        try:
            self._start_reaper()
            self._make_dirs()
            self.env = self._base_env()
            self._start_servers()
        except BaseException:
            self.close()
            raise

    def close(self):
        """Ends every process of the desktop, newest first, then removes its
        directory (kept when KORVALIN_E2E_KEEP is set, for a post-mortem)."""
        for process in reversed(self._processes):
            process.stop()
        for process in reversed(self._base):
            process.stop()
        self._processes, self._base = [], []
        _open_desktops.discard(self)
        if self.dir is None:
            return
        left = kill_marked(MARKER, self.dir)
        self._stop_reaper()
        if _keep():
            print(f"desktop kept in {self.dir}")
        else:
            shutil.rmtree(self.dir, ignore_errors=True)
        self.dir = None
        if left:
            raise RuntimeError(f"processes of the desktop outlived it: {left}")

    # -- programs on the desktop ------------------------------------------

    def spawn(self, argv, cwd=None, env=None, name=None):
        """Starts a program on this desktop (same display, buses and
        XDG_RUNTIME_DIR); `env` adds to or, with a value of None, removes
        from the desktop's environment. The program is ended with the
        desktop unless it ended before."""
        name = name or os.path.basename(argv[0])
        name = self._unique_log_name(name)
        process = Process(argv, self._env_with(env), cwd or self.dir, self.log_dir, name)
        self._processes.append(process)
        return process

    def path(self, *parts):
        """A path inside the desktop's private directory."""
        return os.path.join(self.dir, *parts)

    def make_dir(self, name):
        """A new directory inside the desktop's private directory."""
        path = self.path(name)
        os.makedirs(path)
        return path

    # -- setting up ---------------------------------------------------------

    def _start_reaper(self):
        # Outlives us if we are killed; the pipe's end tells it to sweep.
        self._reaper = subprocess.Popen(
            [sys.executable, _REAPER, MARKER, self.dir, "1" if _keep() else "0"],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, start_new_session=True)

    def _stop_reaper(self):
        reaper, self._reaper = self._reaper, None
        if reaper is not None:
            reaper.stdin.close()
            reaper.wait(START_TIMEOUT)

    def _make_dirs(self):
        self.runtime_dir = self.path("runtime")
        self.home = self.path("home")
        self.log_dir = self.path("logs")
        os.mkdir(self.runtime_dir, 0o700)
        os.chmod(self.runtime_dir, 0o700)  # whatever the umask
        for d in (self.home, self.log_dir):
            os.mkdir(d)

    def _base_env(self):
        env = {k: v for k, v in os.environ.items() if k not in _FOREIGN}
        env.update({
            MARKER: self.dir,
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "LANG": "C.UTF-8",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        })
        return env

    def _env_with(self, changes):
        env = dict(self.env)
        for key, value in (changes or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        return env

    def _unique_log_name(self, name):
        taken = {p.name for p in self._processes + self._base}
        candidate, n = name, 1
        while candidate in taken:
            n += 1
            candidate = f"{name}-{n}"
        return candidate

    def _start_servers(self):
        """The display, its window manager and the buses."""
        self._start_display()
        self._start_window_manager()
        self._start_session_bus()
        self._start_accessibility_bus()

    def _start_base(self, argv, name, pass_fds=()):
        process = Process(argv, self.env, self.dir, self.log_dir, name, pass_fds=pass_fds)
        self._base.append(process)
        return process

    def _start_display(self):
        # -displayfd makes Xvfb choose a free display and tell us which.
        read_end, write_end = os.pipe()
        try:
            width, height = self.screen_size
            xvfb = self._start_base(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
                 "-nolisten", "tcp", "-noreset"],
                "Xvfb", pass_fds=(write_end,))
            os.close(write_end)
            write_end = None
            number = _read_line(read_end, START_TIMEOUT, xvfb)
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        self.display = f":{number}"
        self.env["DISPLAY"] = self.display
        self.windows = Windows(self.env)
        self.screen = Screen(self.env, self.path("screens"))

    def _start_window_manager(self):
        openbox = self._start_base(["openbox", "--sm-disable"], "openbox")
        wait_until(lambda: _alive(openbox) and self.windows.window_manager_running(),
                   START_TIMEOUT, what="openbox to manage the screen")

    def _start_session_bus(self):
        address = f"unix:path={self.path('bus')}"
        bus = self._start_base(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address={address}"],
            "dbus-session")
        wait_until(lambda: _alive(bus) and os.path.exists(self.path("bus")), START_TIMEOUT,
                   what="the session bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _start_accessibility_bus(self):
        launcher = self._start_base(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=1"],
            "at-spi-bus-launcher")

        def answers():
            _alive(launcher)
            probe = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--reply-timeout=2000",
                 "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                env=self.env, stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
            return probe.returncode == 0 and b"unix:" in probe.stdout

        wait_until(answers, START_TIMEOUT, interval=0.1, what="the accessibility bus")
        self.accessibility = Accessibility(self.env)


# Desktops not yet closed, so that the end of the test process (even by
# SIGTERM, as a test runner's time-out sends) ends their programs too.
_open_desktops = set()


def _close_open_desktops():
    for desktop in list(_open_desktops):
        desktop.close()


atexit.register(_close_open_desktops)


def _handle_termination():
    for sig in (signal.SIGTERM, signal.SIGHUP):
        if signal.getsignal(sig) == signal.SIG_DFL:
            signal.signal(sig, _exit_on_signal)


def _exit_on_signal(sig, frame):
    # unittest lets KeyboardInterrupt through (it would record SystemExit
    # as one more error and go on), and the stack unwinds through every
    # Desktop's close on its way out.
    raise KeyboardInterrupt(f"signal {sig}")


def _keep():
    return bool(os.environ.get("KORVALIN_E2E_KEEP"))


def _alive(process):
    if not process.running():
        raise AssertionError(f"{process.name} ended with {process.returncode}: "
                             f"{process.errors()[-2000:]!r}")
    return True


def _read_line(fd, timeout, process):
    """Reads one line from a pipe, bounded in time."""
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise AssertionError(f"{process.name} did not report its display in {timeout:g} s")
        chunk = os.read(fd, 64)
        if not chunk:
            _alive(process)
            raise AssertionError(f"{process.name} closed its display pipe")
        data += chunk
    return data.decode().strip()
