"""The error box of the poll tick, on a desktop: an error on every tick
shows one box at a time (ticks wait while a box is open, so boxes never
stack up), and after OK the program goes on with the next tick.

The error is memory running out in the name service, made by a library
loaded into the program (fault_preload.cpp) while a file exists."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop_case import DesktopTest  # noqa: E402
from korvalin import BROWSER_FILE, INSIDE, RANGE_FILE, Korvalin, assert_binary_exists  # noqa: E402
from waiting import wait_until  # noqa: E402

FAKE_BROWSER = os.environ.get("FAKE_BROWSER_BIN", "")
FAULT_PRELOAD = os.environ.get("KORVALIN_FAULT_PRELOAD", "")

PAGE = '"http://127.0.0.1/index.html","Local"'  # numeric: no name service asked
# Long enough for several ticks of the one-second timer.
SEVERAL_TICKS = 4.5


def setUpModule():
    assert_binary_exists()
    for path, what in ((FAKE_BROWSER, "FAKE_BROWSER_BIN"), (FAULT_PRELOAD, "KORVALIN_FAULT_PRELOAD")):
        if not os.access(path, os.R_OK):
            raise AssertionError(f"set {what} to the built file; it is {path!r}")


class AnErrorOnEveryTick(DesktopTest):
    def setUp(self):
        super().setUp()
        self.fault = self.desktop.path("out-of-memory")
        open(self.fault, "w").close()
        browser = self.desktop.spawn([FAKE_BROWSER, "--service", "Local", "--reply", PAGE],
                                     name="browser")
        browser.wait_for_line("ready")
        env = {
            "LD_PRELOAD": FAULT_PRELOAD,
            "KORVALIN_FAULT_FILE": self.fault,
            # The sanitizer build's run-time need not come first for the test library.
            "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0",
        }
        self.app = Korvalin(self.desktop, {RANGE_FILE: "127.0.0.0/8\n", BROWSER_FILE: "Local\n"},
                            env).start()
        self.app.status_window()

    def assert_one_box_throughout(self, seconds):
        """Watches for `seconds`: always exactly one box, the same one."""
        first = self.app.error_boxes()
        self.assertEqual(len(first), 1)
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.assertEqual(self.app.error_boxes(), first, "a second box, or the box went")
            time.sleep(0.1)
        return first[0]

    def test_shows_one_box_at_a_time_and_goes_on_after_ok(self):
        box = self.app.error_box()
        self.assertEqual(self.app.box_text(), "Out of memory.")
        self.assertEqual(self.app.box_buttons(), ["OK"])
        self.assert_one_box_throughout(SEVERAL_TICKS)

        # After OK the next tick runs, fails again and shows a new box.
        self.app.dismiss_box(box)
        box = self.app.error_box()
        self.assert_one_box_throughout(1.5)

        # Memory is back: after OK the ticks show the page's verdict again.
        os.unlink(self.fault)
        self.app.dismiss_box(box)
        self.app.wait_label_texts(("127.0.0.1", INSIDE))
        self.app.assert_no_error_box_for(2.5)
        self.assertEqual(self.app.close(), 0)
        self.assertEqual(self.app.process.errors(), "")


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
