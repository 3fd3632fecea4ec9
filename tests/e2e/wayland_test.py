"""Korvalin on Wayland desktops, as a person there meets it: headless
compositors with XWayland and Qt's Wayland plugin installed, both variables
set as a session sets them. The window runs through XWayland, where the
compositors that show X windows at their X places (KWin, mutter) keep it at
its place, above the others and off the taskbar; without XWayland it says
so and how to run without it.

    wayland_test.py   (KORVALIN_BIN, FAKE_BROWSER_BIN, KORVALIN_CMAKE and
                       KORVALIN_BUILD_DIR in the environment)
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from korvalin import (BINARY, BROWSER_FILE, GREEN, INSIDE, RANGE_FILE, RED,  # noqa: E402
                      STATUS_TITLE, Korvalin, assert_binary_exists)
from status_window_test import free_display_number  # noqa: E402
from waiting import wait_until  # noqa: E402
from wayland_desktop import KWIN, MUTTER, WESTON, Sway, WaylandDesktop  # noqa: E402

FAKE_BROWSER = os.environ.get("FAKE_BROWSER_BIN", "")
CMAKE = os.environ.get("KORVALIN_CMAKE", "cmake")
BUILD = os.environ.get("KORVALIN_BUILD_DIR", "")
# The XDG autostart rule, as a session runs it at login.
XDG_AUTOSTART = "/usr/lib/x86_64-linux-gnu/openbox-xdg-autostart"
# Where the pictures of the window are kept for a person to look at.
SHOTS = os.path.join(BUILD or tempfile.gettempdir(), "e2e-shots")

PAGE = '"http://10.1.2.3/index.html","Ten"'
FILES = {RANGE_FILE: "10.0.0.0/8\n", BROWSER_FILE: "Page\n"}
WAYLAND_NATIVE = {"QT_QPA_PLATFORM": "wayland"}
# The two lines of sway's configuration that README.md gives.
SWAY_LINES = ('for_window [class="^Korvalin$"] move position 192 107',
              "floating_minimum_size 1 x 1")


def setUpModule():
    assert_binary_exists()
    if not os.access(FAKE_BROWSER, os.X_OK):
        raise AssertionError(f"no stand-in browser at {FAKE_BROWSER!r}; set FAKE_BROWSER_BIN")
    os.makedirs(SHOTS, exist_ok=True)


def start_browser(desktop):
    browser = desktop.spawn([FAKE_BROWSER, "--service", "Page", "--reply", PAGE], name="browser")
    browser.wait_for_line("ready")


def qt_platform_variable(pid):
    """QT_QPA_PLATFORM in the environment of a process, which its children
    inherit; None when it has none."""
    with open(f"/proc/{pid}/environ", "rb") as f:
        variables = dict(item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item)
    value = variables.get(b"QT_QPA_PLATFORM")
    return value.decode() if value is not None else None


def one_line(text):
    lines = text.strip().splitlines()
    if len(lines) != 1:
        raise AssertionError(f"not one line: {text!r}")
    return lines[0]


class _WindowOnXWayland:
    """The status window on one compositor's desktop, started as a person
    starts it there: no QT_QPA_PLATFORM, a page of 10.1.2.3 in the browser."""

    COMPOSITOR = None
    # Not installed for the tests by scripts/setup.sh, to keep its download
    # small: tried where it is installed.
    OPTIONAL = False

    @classmethod
    def setUpClass(cls):
        if cls.OPTIONAL and not cls.COMPOSITOR.installed():
            raise unittest.SkipTest(f"{cls.COMPOSITOR.name} is not installed")
        cls.desktop = WaylandDesktop(cls.COMPOSITOR)
        cls.desktop.start()
        cls.addClassCleanup(cls.desktop.close)
        start_browser(cls.desktop)
        cls.app = Korvalin(cls.desktop, FILES).start()
        cls.window = cls.app.status_window()
        cls.windows = cls.desktop.windows

    def test_is_an_x11_window_on_xwayland_with_a_client_of_104_by_39(self):
        # Found on XWayland's display: an X11 window, not a Wayland one.
        self.assertEqual(self.windows.find(STATUS_TITLE, viewable=True, pid=self.app.pid),
                         [self.window])
        client = self.windows.geometry(self.window)
        self.assertEqual((client.width, client.height), (104, 39))
        self.assertEqual(self.windows.normal_hints(self.window).get("maximum size"), (104, 39))

    def test_asks_for_x11_without_passing_the_choice_on(self):
        # Programs that Korvalin starts inherit its environment: the choice
        # of X11 is not in it.
        self.assertIsNone(qt_platform_variable(self.app.pid))
        self.assertEqual(self.app.process.errors(), "")

    def test_shows_the_verdict(self):
        self.app.wait_label_texts(("10.1.2.3", INSIDE))
        shot = self.desktop.screen.shot("inside", self.window)
        shutil.copyfile(shot.path, os.path.join(SHOTS, f"wayland-{self.COMPOSITOR.name}.png"))
        whole = (0, 0, shot.width, shot.height)
        self.assertGreater(shot.count(whole, GREEN), 20, f"no verdict drawn in {shot.path}")
        self.assertEqual(shot.count(whole, RED), 0, shot.path)


class _KeptAtItsPlace(_WindowOnXWayland):
    """On a compositor that shows X windows at their X places."""

    def assert_placed_above_and_off_the_taskbar(self):
        left, right, top, bottom = self.windows.frame_extents(self.window)
        self.assertGreater(top, 0, "no title bar in the frame")
        self.assertEqual(self.windows.outer_rect(self.window)[:2], (192, 107))
        state = self.windows.state(self.window)
        self.assertIn("_NET_WM_STATE_ABOVE", state)
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", state)

    def test_frame_at_192_107_above_others_and_off_the_taskbar(self):
        self.assert_placed_above_and_off_the_taskbar()

    def test_stays_above_a_window_brought_to_the_front_over_it(self):
        cover = self.desktop.spawn(["xmessage", "-geometry", "400x300+100+50", "over it"],
                                   name="xmessage")
        other = self.windows.wait_for("xmessage")
        self.windows.activate(other)
        def listed():
            stacking = self.windows.stacking()
            return stacking if other in stacking else None
        stacking = wait_until(listed, 5.0, what="the window brought to the front in the stacking")
        self.assertGreater(stacking.index(self.window), stacking.index(other),
                           "the window is below the one brought to the front")
        cover.stop()

    def test_comes_back_at_once_from_minimise(self):
        # Without a taskbar entry a minimised window would be lost.
        self.windows.iconify(self.window, "WM_CHANGE_STATE")
        time.sleep(1.0)  # long enough for the compositor to have minimised it
        wait_until(lambda: self.windows.is_viewable(self.window), 5.0, what="the window mapped")
        self.assertEqual(self.windows.wm_state(self.window), "Normal")
        self.assertNotIn("_NET_WM_STATE_HIDDEN", self.windows.state(self.window))
        self.assert_placed_above_and_off_the_taskbar()


class OnWeston(_WindowOnXWayland, unittest.TestCase):
    COMPOSITOR = WESTON

    def test_shown_at_its_place_on_the_screen(self):
        # Weston's X coordinates are not where it shows a window: find the
        # client area on a picture of its screen, by the verdict's pixels.
        self.app.wait_label_texts(("10.1.2.3", INSIDE))
        screen = self.desktop.screen_shot("weston-screen")
        shutil.copyfile(screen.path, os.path.join(SHOTS, "wayland-weston-screen.png"))
        window = self.desktop.screen.shot("weston-window", self.window)
        on_screen = green_corner(screen)
        in_window = green_corner(window)
        client = (on_screen[0] - in_window[0], on_screen[1] - in_window[1])
        # Inside a frame whose corner is at 192, 107: a side border and a
        # title bar lie between them.
        self.assertTrue(192 < client[0] <= 192 + 16 and 107 < client[1] <= 107 + 40,
                        f"client area at {client} on {screen.path}")


def green_corner(image):
    """(left, top) of the verdict's green pixels in a picture."""
    found = [(x, y) for y in range(image.height) if image.count((0, y, image.width, 1), GREEN)
             for x in range(image.width) if image.pixel(x, y) == GREEN]
    if not found:
        raise AssertionError(f"no verdict drawn in {image.path}")
    return min(x for x, _ in found), min(y for _, y in found)


class OnKWin(_KeptAtItsPlace, unittest.TestCase):
    COMPOSITOR = KWIN


class OnMutter(_KeptAtItsPlace, unittest.TestCase):
    COMPOSITOR = MUTTER
    OPTIONAL = True


class OnSway(unittest.TestCase):
    """Sway floats the window, centred and stretched to its smallest
    floating size; README's two lines place it and keep its size."""

    CASES = [
        # (what, configuration, frame's corner at 192, 107, client size)
        ("as sway comes", (), False, (104, 50)),
        ("with README's two lines", SWAY_LINES, True, (104, 39)),
    ]

    def setUp(self):
        if not shutil.which("sway"):
            self.skipTest("sway is not installed")

    def test_cases(self):
        for what, config, placed, size in self.CASES:
            with self.subTest(what), WaylandDesktop(Sway(config)) as desktop:
                app = Korvalin(desktop, {RANGE_FILE: "10.0.0.0/8\n", BROWSER_FILE: ";\n"}).start()
                window = app.status_window()
                wait_until(lambda: sway_frame(desktop, window) is not None, 5.0,
                           what="sway to manage the window")
                frame, floating = sway_frame(desktop, window)
                self.assertTrue(floating)
                client = desktop.windows.geometry(window)
                self.assertEqual((client.width, client.height), size)
                self.assertEqual(frame == (192, 107), placed, f"frame at {frame}")


def sway_frame(desktop, window):
    """((x, y) of the frame's corner, floating) of an X window as sway's
    layout tree has it; None while sway has not taken it."""
    tree = subprocess.run(["swaymsg", "-r", "-t", "get_tree"], env=desktop.env,
                          capture_output=True, text=True, check=True, timeout=10).stdout
    nodes = [json.loads(tree)]
    while nodes:
        node = nodes.pop()
        if node.get("window") == window:
            rect, title = node["rect"], node["deco_rect"]
            return (rect["x"], rect["y"] - title["height"]), node["type"] == "floating_con"
        nodes += node.get("nodes", []) + node.get("floating_nodes", [])
    return None


class ChosenPlatform(unittest.TestCase):
    """QT_QPA_PLATFORM set by the person is honoured; where the window's
    place, stacking and taskbar state cannot hold, one line says so."""

    def test_cases(self):
        with WaylandDesktop(WESTON) as desktop:
            start_browser(desktop)
            with self.subTest("wayland"):
                app = Korvalin(desktop, FILES, WAYLAND_NATIVE).start()
                # The window is up (its labels follow the browser), but not on X11.
                app.wait_label_texts(("10.1.2.3", INSIDE))
                self.assertEqual(desktop.windows.find(STATUS_TITLE, pid=app.pid), [])
                warning = one_line(app.process.errors())
                for word in ('"wayland"', "QT_QPA_PLATFORM", "place", "taskbar"):
                    self.assertIn(word, warning)
                self.assertEqual(qt_platform_variable(app.pid), "wayland")
            with self.subTest("xcb"):
                app = Korvalin(desktop, FILES, {"QT_QPA_PLATFORM": "xcb"}).start()
                app.status_window()
                app.wait_label_texts(("10.1.2.3", INSIDE))
                self.assertEqual(app.process.errors(), "")


class WithoutXWayland(unittest.TestCase):
    """A Wayland session without an X server: the line names XWayland, what
    it is for and how to run without it; and that way works."""

    def test_says_xwayland_is_missing_and_its_advice_works(self):
        with WaylandDesktop(WESTON, xwayland=False) as desktop:
            for what, display in (("DISPLAY not set", None),
                                  ("DISPLAY without a server", f":{free_display_number()}")):
                with self.subTest(what):
                    env = dict(desktop.env)
                    env.pop("DISPLAY", None)
                    if display:
                        env["DISPLAY"] = display
                    result = subprocess.run([BINARY], cwd=desktop.dir, env=env,
                                            stdin=subprocess.DEVNULL, capture_output=True,
                                            text=True, timeout=20)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    message = one_line(result.stderr)
                    for words in ("Wayland session", "XWayland", "place", "above other windows",
                                  "taskbar", "QT_QPA_PLATFORM=wayland korvalin"):
                        self.assertIn(words, message)
            with self.subTest("QT_QPA_PLATFORM=wayland"):
                start_browser(desktop)
                app = Korvalin(desktop, FILES, WAYLAND_NATIVE).start()
                app.wait_label_texts(("10.1.2.3", INSIDE))
                self.assertIn("QT_QPA_PLATFORM", one_line(app.process.errors()))
                self.assertTrue(app.process.running())


class LauncherOnKWin(unittest.TestCase):
    """The menu entry's command and the autostart entry, unchanged, in a
    KDE Plasma Wayland session."""

    @classmethod
    def setUpClass(cls):
        if not BUILD:
            raise AssertionError("set KORVALIN_BUILD_DIR to install the launcher from")
        cls.prefix = tempfile.mkdtemp(prefix="korvalin-wayland-prefix-")
        cls.addClassCleanup(shutil.rmtree, cls.prefix)
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", cls.prefix], check=True,
                       stdout=subprocess.DEVNULL)
        cls.launcher = os.path.join(cls.prefix, "bin", "korvalin-launch")

    def setUp(self):
        self.desktop = WaylandDesktop(KWIN)
        self.desktop.start()
        self.addCleanup(self.desktop.close)
        self.windows = self.desktop.windows
        browser = self.desktop.spawn([FAKE_BROWSER, "--service", "Korvalin.Firefox", "--reply",
                                      '"http://127.0.0.1/","Local"'], name="browser")
        browser.wait_for_line("ready")

    def assert_kept(self, window):
        self.assertEqual(self.windows.outer_rect(window)[:2], (192, 107))
        state = self.windows.state(window)
        self.assertIn("_NET_WM_STATE_ABOVE", state)
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", state)

    def test_menu_command_brings_up_the_window(self):
        app = Korvalin(self.desktop, {}).start([self.launcher])
        window = app.status_window()
        app.wait_label_texts(("127.0.0.1", INSIDE))
        self.assert_kept(window)
        self.assertEqual(app.close(), 0)

    def test_autostart_entry_starts_it_at_login(self):
        turned = subprocess.run([self.launcher, "--autostart", "on"], env=self.desktop.env,
                                capture_output=True, text=True)
        self.assertEqual(turned.returncode, 0, turned.stderr)
        self.desktop.spawn([XDG_AUTOSTART, "KDE"], name="autostart")
        window = self.windows.wait_for(STATUS_TITLE, timeout=20)
        self.assert_kept(window)
        self.windows.close(window)
        wait_until(lambda: not self.windows.find(STATUS_TITLE), 10,
                   what="the autostarted window to close")


if __name__ == "__main__":
    unittest.main(verbosity=2)
