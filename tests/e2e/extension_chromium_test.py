"""The browser extension in a real Chromium, loaded unpacked, with the
native host that Chromium starts for it: the window follows the page in
front from tab to tab, still after more than 30 s of idleness (the open port
keeps the extension's service worker alive), shows https pages unless the
option is off, and empties when Chromium quits, the host ending with it.
Headless for all that; in real windows on the desktop for two windows, the
focus moved from one to the other as a click does.

    KORVALIN_BIN=build/src/korvalin KORVALIN_BUILD_DIR=build /usr/bin/python3 extension_chromium_test.py

KORVALIN_E2E_DOC_DIR=DIR also saves DIR/extension-chromium.png: the browser's
two windows with Korvalin's window above them, as the desktop showed them.
"""

import os
import shutil
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from extension_case import rerun_in_private_network  # noqa: E402

if __name__ == "__main__":
    rerun_in_private_network(__file__)

from extension_browsers import ChromiumMoves  # noqa: E402
from extension_case import DOC_DIR, FIRST, SECOND, ExtensionTest  # noqa: E402

# Chromium ends an extension's idle service worker after 30 s unless
# something keeps it alive; the open native port must.
IDLE_SECONDS = 35


class ChromiumExtensionTest(ExtensionTest):
    SERVICE = "Korvalin.Chromium"

    def test_the_window_follows_headless_chromium(self):
        app = self.start_watching()
        self.assert_window_empty(app, "no browser yet")
        browser = ChromiumMoves(self.desktop, self.installed, headless=True)
        self.note("Chromium up with the extension")
        first, second = self.check_tabs(app, browser)

        # Had the worker been ended meanwhile, its port would have closed,
        # the host with it, and the switch would wake a new worker and host.
        host_before = self.hosts()
        time.sleep(IDLE_SECONDS)
        self.note(f"{IDLE_SECONDS} s without a browser event")
        browser.show_tab(second)
        self.assert_window_shows(app, SECOND, "a tab switch after the idle time")
        self.assertEqual(self.hosts(), host_before, "the host was started again")

        self.check_https_option(app, browser)
        self.check_browser_ends(app, browser)

    def test_hostile_pages_keep_their_verdict_in_chromium(self):
        app = self.start_watching()
        browser = ChromiumMoves(self.desktop, self.installed, headless=True)
        self.check_hostile_pages(app, browser)
        self.check_browser_ends(app, browser)

    def test_the_window_follows_the_window_in_front(self):
        app = self.start_watching()
        browser = ChromiumMoves(self.desktop, self.installed, headless=False)
        self.note("Chromium up in a real window")
        first = browser.current_tab()
        browser.focus_window(first)
        self.assert_window_shows(app, FIRST, "the first window")
        self.check_two_windows(app, browser, first)
        self.save_picture()
        self.check_browser_ends(app, browser)

    def save_picture(self):
        """The whole screen as it is now, for the documentation."""
        if not DOC_DIR:
            return
        shot = self.desktop.screen.shot("two-windows")
        os.makedirs(DOC_DIR, exist_ok=True)
        shutil.copy(shot.path, os.path.join(DOC_DIR, "extension-chromium.png"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
