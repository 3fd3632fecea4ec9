"""The status window and the error box at start, as a person sees them on a
desktop with a window manager, and as a screen reader reads them."""

import contextlib
import fcntl
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import Desktop  # noqa: E402
from desktop_case import DesktopTest, SharedDesktopTest  # noqa: E402
from korvalin import (BINARY, BROWSER_FILE, INSIDE, RANGE_FILE, STATUS_TITLE,  # noqa: E402
                      Directory, Fifo, Korvalin, SymlinkTo, assert_binary_exists, write_files)
from waiting import wait_until  # noqa: E402

FAKE_BROWSER = os.environ.get("FAKE_BROWSER_BIN", "")

ONE_BLOCK = "10.0.0.0/8\n"
NO_BROWSERS = "; no browser is watched\n"
VALID = {RANGE_FILE: ONE_BLOCK, BROWSER_FILE: NO_BROWSERS}

def setUpModule():
    assert_binary_exists()
    if not os.access(FAKE_BROWSER, os.X_OK):
        raise AssertionError(f"no stand-in browser at {FAKE_BROWSER!r}; set FAKE_BROWSER_BIN")


# Long enough for a few ticks of the one-second timer, so that a box raised
# by a tick would be seen.
QUIET_SECONDS = 2.5


class StatusWindowWithValidFiles(SharedDesktopTest):
    """Both files valid: the window as designed, looked at without touching."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.app = Korvalin(cls.desktop, VALID).start()
        cls.window = cls.app.status_window()
        cls.windows = cls.desktop.windows

    def test_comes_up_without_an_error_box(self):
        self.app.assert_no_error_box_for(QUIET_SECONDS)
        self.assertTrue(self.app.process.running())

    def test_frame_is_at_192_107_around_a_client_area_of_104_by_39(self):
        self.assertEqual(self.windows.title(self.window), STATUS_TITLE)
        client = self.windows.geometry(self.window)
        extents = self.windows.frame_extents(self.window)
        self.assertIsNotNone(extents, "the window manager reports no frame")
        left, right, top, bottom = extents
        self.assertGreater(top, 0, f"no title bar in the frame {extents}")
        # The outer window, frame included, has its corner at the designed
        # place; the client area sits inside the frame.
        self.assertEqual((client.x - left, client.y - top), (192, 107),
                         f"client {client}, frame extents {extents}")
        self.assertEqual((client.width, client.height), (104, 39))

    def test_cannot_be_resized_minimised_or_maximised(self):
        hints = self.windows.normal_hints(self.window)
        self.assertEqual(hints.get("minimum size"), (104, 39))
        self.assertEqual(hints.get("maximum size"), (104, 39))

        actions = self.windows.allowed_actions(self.window)
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)  # the property was read at all
        for action in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                       "_NET_WM_ACTION_MAXIMIZE_VERT"):
            self.assertNotIn(action, actions)

        functions = self.windows.motif_hints(self.window)["functions"]
        self.assertIsNotNone(functions, "no Motif functions: every function is allowed")
        self.assertIn("close", functions)
        self.assertNotIn("minimize", functions)
        self.assertNotIn("maximize", functions)

    def test_stays_on_top_without_a_taskbar_button(self):
        # The program's button is the application window's, which the status
        # window carries here until FormShow hides the application window.
        state = self.windows.state(self.window)
        self.assertIn("_NET_WM_STATE_ABOVE", state)
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", state)

    def test_shows_no_window_but_the_status_window(self):
        # The application window has no window of its own on this desktop,
        # and nothing else of the program is on the screen.
        made = self.windows.windows_of_client(self.window)
        self.assertIn(self.window, made)
        shown = [wid for wid in made if self.windows.is_viewable(wid)]
        self.assertEqual(shown, [self.window], [hex(wid) for wid in shown])

    def test_both_labels_are_empty(self):
        labels = self.app.labels()
        self.assertEqual([label.name for label in labels], ["", ""])
        # The window says where to look, to a screen reader as in its tip.
        self.assertEqual(self.app.description(), "No browser reports a page, so both lines are "
                                                 "empty. korvalin-check tells why.")
        # On the screen: the client area is bare background, so neither of
        # the designed captions ("IP", the verdict) was ever painted.
        shot = self.desktop.screen.shot("empty-labels")
        colours = shot.colours(self.windows.geometry(self.window).rect)
        self.assertEqual(len(colours), 1, f"more than the background in {shot.path}: "
                                          f"{colours.most_common(4)}")


class Iconified(DesktopTest):
    """The window manager draws a minimise button on the window, although it
    has no minimise box; with no taskbar button to bring it back, the window
    comes back at once, as it was, showing its labels."""

    WAYS = ["WM_CHANGE_STATE", "_NET_WM_STATE_HIDDEN"]

    def test_comes_back_at_once(self):
        browser = self.desktop.spawn([FAKE_BROWSER, "--service", "Page", "--reply",
                                      '"http://10.1.2.3/index.html","Ten"'], name="browser")
        browser.wait_for_line("ready")
        app = self.start_korvalin({RANGE_FILE: ONE_BLOCK, BROWSER_FILE: "Page\n"})
        window = app.status_window()
        app.wait_label_texts(("10.1.2.3", INSIDE))
        windows = self.desktop.windows
        for how in self.WAYS:
            with self.subTest(how):
                windows.iconify(window, how)
                # Long enough for the window manager to have iconified it.
                time.sleep(1.0)
                wait_until(lambda: windows.is_viewable(window), 5.0, what="the window mapped")
                self.assertEqual(windows.wm_state(window), "Normal")
                state = windows.state(window)
                self.assertNotIn("_NET_WM_STATE_HIDDEN", state)
                self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", state)
                self.assertIn("_NET_WM_STATE_ABOVE", state)
                self.assertEqual(windows.outer_rect(window)[:2], (192, 107))
                self.assertEqual(app.label_texts(), ("10.1.2.3", INSIDE))
                green, red = app.verdict_pixels(self.desktop.screen.shot(f"back-{how}"))
                self.assertGreater(green, 0, "the verdict is not on the screen")
        self.assertEqual(app.close(), 0)


class Closing(DesktopTest):
    def test_closing_the_window_ends_the_program_with_code_0(self):
        app = self.start_korvalin(VALID)
        window = app.status_window()
        self.desktop.windows.close(window)
        self.assertEqual(app.process.wait_exit(10), 0)
        self.assertEqual(app.process.errors(), "")


@contextlib.contextmanager
def write_locked(path, kind):
    """Holds `path` write-locked from this process, as another program
    writing it would."""
    with open(path, "r+b") as f:
        if kind == "fcntl":
            fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
        else:
            fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
        yield


class ErrorBoxAtStart(unittest.TestCase):
    """A file that fails to load: one box with the error, shown before the
    window; after OK the window comes up with empty labels, and closing it
    still ends the program with 0."""

    CASES = [
        # (what, files, (locked file, lock kind) or None, text of the box)
        ("range file missing", {BROWSER_FILE: NO_BROWSERS}, None, "File not found."),
        ("browser list missing", {RANGE_FILE: ONE_BLOCK}, None, "File not found."),
        ("range file write-locked with fcntl", VALID, (RANGE_FILE, "fcntl"), "I/O error 32."),
        ("browser list write-locked with flock", VALID, (BROWSER_FILE, "flock"),
         "I/O error 32."),
        ("range file is a directory", {RANGE_FILE: Directory, BROWSER_FILE: NO_BROWSERS}, None,
         "File access denied."),
        # Neither may hold the program up: a FIFO nobody writes, a device
        # that never ends.
        ("range file is a FIFO", {RANGE_FILE: Fifo, BROWSER_FILE: NO_BROWSERS}, None,
         "File access denied."),
        ("browser list is /dev/zero", {RANGE_FILE: ONE_BLOCK, BROWSER_FILE: SymlinkTo("/dev/zero")},
         None, "File access denied."),
        ("prefix length not a number", {RANGE_FILE: "10.0.0.0/x\n", BROWSER_FILE: NO_BROWSERS},
         None, "'x' is not a valid floating point value."),
        ("octet not a number", {RANGE_FILE: "10.0 .0.0/8\n", BROWSER_FILE: NO_BROWSERS}, None,
         "'0 ' is not a valid integer value."),
        # The box shows the beginning and the end of a message no box can hold.
        ("a line of 64 MiB", {RANGE_FILE: b"1" * (64 << 20) + b".0.0.0/8\n",
                              BROWSER_FILE: NO_BROWSERS}, None,
         "'" + "1" * 498 + "\N{HORIZONTAL ELLIPSIS}" + "1" * 469
         + "' is not a valid integer value."),
        # NUL bytes are shown as their pictures, so nothing after them is lost.
        ("a file of NUL bytes", {RANGE_FILE: bytes(4096), BROWSER_FILE: NO_BROWSERS}, None,
         "'\N{SYMBOL FOR NULL}\N{SYMBOL FOR NULL}' is not a valid floating point value."),
        # The box shows the line as it stands: markup is not rendered (it
        # would read "'1' is ...", in bold), a tab stays white space.
        ("a line holding markup", {RANGE_FILE: "<b>1.0.0.0/8\n", BROWSER_FILE: NO_BROWSERS},
         None, "'<b>1' is not a valid integer value."),
        ("a tab in a line", {RANGE_FILE: "1\t.0.0.0/8\n", BROWSER_FILE: NO_BROWSERS}, None,
         "'1\t' is not a valid integer value."),
        ("a bad 51st line after 50 good ones",
         {RANGE_FILE: "".join(f"{i}.0.0.0/8\n" for i in range(1, 51)) + "no block\n",
          BROWSER_FILE: NO_BROWSERS}, None, "More than 50 blocks in Korvalin.txt."),
    ]

    def test_cases(self):
        for what, files, lock, text in self.CASES:
            with self.subTest(what):
                with Desktop() as desktop:
                    self.check_box_then_window(desktop, files, lock, text)

    def check_box_then_window(self, desktop, files, lock, text):
        app = Korvalin(desktop, files)
        with contextlib.ExitStack() as held:
            if lock:
                held.enter_context(write_locked(app.path(lock[0]), lock[1]))
            app.start()
            box = app.error_box()
            self.assertEqual(app.box_text(), text)
            self.assertEqual(app.box_buttons(), ["OK"])
            self.assertEqual(desktop.windows.find(STATUS_TITLE, viewable=True, pid=app.pid), [],
                             "the status window is up beside the box")
        app.dismiss_box(box)
        app.status_window()
        app.assert_no_error_box_for(QUIET_SECONDS)
        self.assertEqual(app.label_texts(), ("", ""))
        self.assertEqual(app.close(), 0)


def free_display_number():
    """A display number with no X server behind it."""
    for number in range(200, 1000):
        if not (os.path.exists(f"/tmp/.X11-unix/X{number}")
                or os.path.exists(f"/tmp/.X{number}-lock")):
            return number
    raise AssertionError("no free display number")


class WithoutDisplay(unittest.TestCase):
    """Started where there is no screen: a plain word and a non-zero exit at
    once, never a hang or a crash."""

    def run_korvalin(self, env_changes):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update(env_changes)
        with tempfile.TemporaryDirectory(prefix="korvalin-nodisplay-") as workdir:
            write_files(workdir, VALID)
            result = subprocess.run([BINARY], cwd=workdir, env=env, stdin=subprocess.DEVNULL,
                                    capture_output=True, timeout=20)
            leftovers = sorted(set(os.listdir(workdir)) - set(VALID))
        return result, leftovers

    def assert_plain_refusal(self, result, leftovers):
        stderr = result.stderr.decode(errors="replace")
        self.assertGreater(result.returncode, 0, f"ended by a signal or with 0; stderr: {stderr!r}")
        self.assertIn("display", stderr.lower())
        self.assertEqual(len(stderr.strip().splitlines()), 1, f"not one plain line: {stderr!r}")
        self.assertEqual(leftovers, [], "left files (a core dump?) behind")

    def test_no_display_at_all(self):
        self.assert_plain_refusal(*self.run_korvalin({}))

    def test_display_without_a_server(self):
        self.assert_plain_refusal(*self.run_korvalin({"DISPLAY": f":{free_display_number()}"}))


if __name__ == "__main__":
    unittest.main(verbosity=2)
