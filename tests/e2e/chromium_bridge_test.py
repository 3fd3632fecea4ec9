"""A real, headless Chromium beside the program: a "browsers.txt" that names
korvalin-chromium makes Korvalin start the bridge itself, the window shows
the server of the browser's active page with its verdict, follows when the
browser opens another page and goes back, and empties when the browser is
closed; the bridge then ends by itself once Korvalin is gone.

It runs in a private network namespace with loopback alone (it re-runs
itself through tests/private_net/run.sh when started outside one), so the
pages can be served on port 80 and nothing can leave the machine.

    KORVALIN_BIN=... KORVALIN_CHROMIUM_BIN=... /usr/bin/python3 chromium_bridge_test.py

KORVALIN_E2E_DOC_DIR=DIR also saves DIR/chromium-bridge.png: each of the
two pages beside the window as it showed it.
"""

import os
import subprocess
import sys
import unittest

from private_network import in_private_network, rerun_in_private_network

if __name__ == "__main__":
    rerun_in_private_network(__file__)

from chromium import Chromium, page_screenshot  # noqa: E402
from desktop import MARKER  # noqa: E402
from desktop_case import DesktopTest  # noqa: E402
from korvalin import INSIDE, OUTSIDE  # noqa: E402
from pages import PageServers  # noqa: E402
from processes import programs_marked  # noqa: E402
from waiting import wait_until  # noqa: E402

BRIDGE = os.path.abspath(os.environ.get("KORVALIN_CHROMIUM_BIN", ""))
DOC_DIR = os.environ.get("KORVALIN_E2E_DOC_DIR")

FIRST = ("127.0.0.1", "/erste.html", "Erste Seite")
SECOND = ("127.0.0.2", "/zweite.html", "Zweite Seite")
# Only the first page's server lies in the region: the window shows which
# page the browser has in front by its address and its verdict alike.
RANGES = "127.0.0.1/32\n"
BROWSERS = "; the bridge to Chromium, started by Korvalin when nothing answers\n" \
           "korvalin-chromium\n"
IDLE_EXIT_SECONDS = 3
# The first tick starts the bridge and finds nothing yet; the next finds it.
FOLLOW_TIMEOUT = 30.0


def url(page):
    address, path, _ = page
    return f"http://{address}{path}"


def bridges(desktop):
    """(pid, parent pid) of the bridges running on the desktop."""
    return programs_marked(MARKER, desktop.dir, "korvalin-chromium")


class ChromiumBridgeTest(DesktopTest):
    def setUp(self):
        if not in_private_network():
            self.skipTest("needs a private network namespace (run through private_net/run.sh)")
        if not os.access(BRIDGE, os.X_OK):
            raise AssertionError(f"no bridge at {BRIDGE!r}; set KORVALIN_CHROMIUM_BIN")
        super().setUp()
        self.pages = PageServers({(a, p): t for a, p, t in (FIRST, SECOND)})
        self.addCleanup(self.pages.close)
        self.doc_rows = []

    def test_the_window_follows_a_real_chromium(self):
        browser = Chromium(self.desktop, url(FIRST))
        first_tab = browser.wait_for_page(url(FIRST), FIRST[2])
        self.note("Chromium shows the first page")

        app = self.start_korvalin(
            {"Korvalin.txt": RANGES, "browsers.txt": BROWSERS},
            env={"PATH": f"{os.path.dirname(BRIDGE)}:{os.environ.get('PATH', '/usr/bin:/bin')}",
                 "KORVALIN_CHROMIUM_PROFILE": browser.profile,
                 "KORVALIN_CHROMIUM_IDLE_EXIT": str(IDLE_EXIT_SECONDS)})
        window = app.status_window()
        self.note("Korvalin's window is up")
        shot = app.wait_verdict(FIRST[0], INSIDE, "first-page", FOLLOW_TIMEOUT)
        self.note(f"the window shows {FIRST[0]} {INSIDE}")
        self.save_doc_picture("first", FIRST, shot, window)

        # Korvalin started the one bridge itself.
        running = bridges(self.desktop)
        self.assertEqual([parent for _, parent in running], [app.pid], running)

        browser.open(url(SECOND))
        browser.wait_for_page(url(SECOND), SECOND[2])
        shot = app.wait_verdict(SECOND[0], OUTSIDE, "second-page", FOLLOW_TIMEOUT)
        self.note(f"a new tab with {url(SECOND)}: the window shows {SECOND[0]} {OUTSIDE}")
        self.save_doc_picture("second", SECOND, shot, window)

        browser.activate(first_tab)
        browser.wait_for_page(url(FIRST), FIRST[2])
        app.wait_verdict(FIRST[0], INSIDE, "first-page-again", FOLLOW_TIMEOUT)
        self.note(f"the first tab in front again: {FIRST[0]} {INSIDE}")

        browser.close()
        app.wait_label_texts(("", ""), FOLLOW_TIMEOUT)
        self.note("Chromium closed: both labels empty")
        app.assert_no_error_box_for(1.5)
        self.assertEqual(len(bridges(self.desktop)), 1, "the bridge left while Korvalin asked")

        self.assertEqual(app.close(), 0)
        self.note("Korvalin closed")
        wait_until(lambda: not bridges(self.desktop), IDLE_EXIT_SECONDS + 10,
                   what="the bridge to end by itself")
        self.note(f"the bridge ended by itself (idle exit {IDLE_EXIT_SECONDS} s)")
        # The bridge shares Korvalin's standard error: neither said a word.
        self.assertEqual(app.process.errors(), "")

    def save_doc_picture(self, name, page, shot, window):
        """The browser's page beside the window, one row of the picture for
        the documentation; the rows are put together at the end."""
        if not DOC_DIR:
            return
        page_png = self.desktop.path(f"page-{name}.png")
        page_screenshot(self.desktop, url(page), page_png)
        x, y, w, h = self.desktop.windows.geometry(window).rect
        window_png = self.desktop.path(f"window-{name}.png")
        # The window with its frame (openbox draws 20 pixels of title above).
        subprocess.run(["convert", shot.path, "-crop", f"{w + 2}x{h + 21}+{x - 1}+{y - 20}",
                        "+repage", window_png], check=True)
        row = self.desktop.path(f"row-{name}.png")
        subprocess.run(["convert", page_png, "-bordercolor", "#888", "-border", "1",
                        "(", window_png, "-bordercolor", "white", "-border", "16x0", ")",
                        "-background", "white", "-gravity", "center", "+append",
                        "-bordercolor", "white", "-border", "8", row], check=True)
        self.doc_rows.append(row)
        if len(self.doc_rows) == 2:
            os.makedirs(DOC_DIR, exist_ok=True)
            subprocess.run(["convert", *self.doc_rows, "-append",
                            os.path.join(DOC_DIR, "chromium-bridge.png")], check=True)

if __name__ == "__main__":
    unittest.main(verbosity=2)
