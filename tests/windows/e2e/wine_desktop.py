"""The Windows programs under Wine on the desktop that scripts/test-windows.sh
made (Xvfb with openbox, a Wine prefix and its wineserver), and the ways a
test reads what a person would see there.

The environment names them: DISPLAY, WINEPREFIX, and KORVALIN_WINDOWS_BUILD,
the build directory holding korvalin.exe, fake-browser.exe and
tests/windows/wintool.exe.
"""

import os
import subprocess
import tempfile
import time

BUILD = os.environ.get("KORVALIN_WINDOWS_BUILD", "")
KORVALIN = os.path.join(BUILD, "korvalin.exe")
FAKE_BROWSER = os.path.join(BUILD, "fake-browser.exe")
WINTOOL = os.path.join(BUILD, "tests", "windows", "wintool.exe")

# The status window as designed, in screen pixels: the outer window, frame
# included, has its corner at WINDOW_LEFT, WINDOW_TOP; the client area is
# CLIENT_WIDTH x CLIENT_HEIGHT inside the frame.
WINDOW_LEFT, WINDOW_TOP = 192, 107
CLIENT_WIDTH, CLIENT_HEIGHT = 104, 39
# The two labels' rows of the client area: Label1 from 8, Label2 from 24.
LABEL1_ROWS = (8, 22)
LABEL2_ROWS = (24, 38)

GREEN = (0, 128, 0)
RED = (255, 0, 0)


def missing_environment():
    """What the environment lacks for these tests, or None."""
    for name in ("DISPLAY", "WINEPREFIX", "KORVALIN_WINDOWS_BUILD"):
        if not os.environ.get(name):
            return f"{name} is not set (run scripts/test-windows.sh)"
    for path in (KORVALIN, FAKE_BROWSER, WINTOOL):
        if not os.path.exists(path):
            return f"{path} is missing (run scripts/build-windows.sh)"
    return None


def keep_wineserver_running():
    """Starts the prefix's wineserver for good, before any test starts a
    program: a wineserver that a program starts on its own would inherit that
    program's output pipes and hold them open long after it ended."""
    subprocess.run(["wineserver", "-p"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)  # 2: one runs already


def wine_environment(prefix=None):
    """The environment for a Wine program: the run's prefix, or `prefix`."""
    env = dict(os.environ, WINEDEBUG="-all")
    if prefix:
        env["WINEPREFIX"] = prefix
    return env


def wait_until(condition, timeout=10.0, interval=0.1):
    """The first true value of condition() within timeout seconds, else None."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value or None
        time.sleep(interval)


class WineProcess:
    """A Windows program started under Wine; killed by stop() if still running.
    `trace` names Wine debug channels whose traces go to `stderr` (a file),
    such as "winsock" for every call of the socket library."""

    def __init__(self, program, args=(), cwd=None, stdout=subprocess.DEVNULL,
                 stdin=subprocess.DEVNULL, prefix=None, trace=None, stderr=subprocess.DEVNULL,
                 env=None):
        env = dict(wine_environment(prefix), **(env or {}))
        if trace:
            env["WINEDEBUG"] += f",trace+{trace}"
        self.process = subprocess.Popen(["wine", program, *args], cwd=cwd, env=env,
                                        stdin=stdin, stdout=stdout, stderr=stderr)

    def wait_for_line(self, expected, timeout=20.0):
        """True once the program printed the line `expected` on stdout."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line:
                return False
            if line.decode(errors="replace").strip() == expected:
                return True
        return False

    def wait(self, timeout):
        """The exit code, or None when the program is still running after timeout."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)
        for pipe in (self.process.stdin, self.process.stdout):
            if pipe:
                pipe.close()


def run_wintool(*args, prefix=None):
    """wintool.exe's exit code and output. The output goes through a file, not
    a pipe: Wine's own services, started on demand by the first program that
    needs them, inherit that program's descriptors and would keep a pipe open."""
    with tempfile.TemporaryFile() as out:
        code = subprocess.run(["wine", WINTOOL, *args], env=wine_environment(prefix),
                              stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                              timeout=60).returncode
        out.seek(0)
        return code, out.read().decode("utf-8", errors="replace")


def wintool(*args, prefix=None):
    """wintool.exe's answer as (exit code, {key: value})."""
    code, output = run_wintool(*args, prefix=prefix)
    facts = {}
    for line in output.splitlines():
        key, _, value = line.partition("=")
        facts.setdefault(key, value)
    return code, facts


def window_facts(title, wait_ms=10000, prefix=None):
    """What user32 tells of the visible window `title`, or None."""
    code, facts = wintool("window", title, str(wait_ms), prefix=prefix)
    return facts if code == 0 else None


def rect_of(facts, key):
    """A window's rectangle from window_facts: (left, top, width, height)."""
    return tuple(int(v) for v in facts[key].split(","))


def visible_windows_titled(title, prefix=None):
    return int(run_wintool("count", title, prefix=prefix)[1].strip() or "-1")


def x_window_property(title, name):
    """The X property `name` of the X window named `title`, as xprop prints it."""
    result = subprocess.run(["xprop", "-name", title, name], capture_output=True, timeout=30)
    return result.stdout.decode(errors="replace")


def close_like_a_person(title):
    """The window manager's close, as the close box gives it."""
    subprocess.run(["wmctrl", "-c", title], check=True, timeout=30)


class Screenshot:
    """The whole screen at one moment, as RGB pixels."""

    def __init__(self):
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], check=True,
                              capture_output=True, timeout=30).stdout
        # Binary PPM: "P6", width, height, maximum value, one white space, then rows.
        fields, offset = [], 0
        while len(fields) < 4:
            while data[offset:offset + 1].isspace():
                offset += 1
            start = offset
            while not data[offset:offset + 1].isspace():
                offset += 1
            fields.append(data[start:offset])
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[offset + 1:]
        self.png_source = data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def colours_in_client_rows(self, client, rows):
        """Every colour between the rows of the status window's client area,
        whose corner on the screen is `client` (left, top)."""
        left, top = client
        found = set()
        for y in range(top + rows[0], top + rows[1]):
            for x in range(left, left + CLIENT_WIDTH):
                found.add(self.pixel(x, y))
        return found

    def save_png(self, path, left, top, width, height):
        subprocess.run(["convert", "ppm:-", "-crop", f"{width}x{height}+{left}+{top}",
                        "+repage", path], input=self.png_source, check=True, timeout=30)
