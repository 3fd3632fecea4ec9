"""The browser extension in a real Firefox (headless), installed as a
temporary add-on, with the native host that Firefox starts for it: the
window follows the page in front from tab to tab and window to window,
shows https pages unless the option is off, and empties when Firefox quits,
the host ending with it. Installed for good (as Firefox ESR allows with its
signature check off), in a real window, it works the same.

KORVALIN_E2E_DOC_DIR=DIR also saves DIR/extension-firefox.png: that window
with Korvalin's above it.

    KORVALIN_BIN=build/src/korvalin KORVALIN_BUILD_DIR=build /usr/bin/python3 extension_firefox_test.py
"""

import os
import shutil
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from extension_case import rerun_in_private_network  # noqa: E402

if __name__ == "__main__":
    rerun_in_private_network(__file__)

from extension_browsers import FirefoxMoves  # noqa: E402
from extension_case import DOC_DIR, FIRST, ExtensionTest  # noqa: E402


class FirefoxExtensionTest(ExtensionTest):
    SERVICE = "Korvalin.Firefox"

    def test_the_window_follows_firefox(self):
        app = self.start_watching()
        self.assert_window_empty(app, "no browser yet")
        browser = FirefoxMoves(self.desktop, self.installed)
        self.note("Firefox up with the extension, showing the first page")
        first, _ = self.check_tabs(app, browser)
        self.check_two_windows(app, browser, first)
        self.check_https_option(app, browser)
        self.check_browser_ends(app, browser)

    def test_hostile_pages_keep_their_verdict_in_firefox(self):
        app = self.start_watching()
        browser = FirefoxMoves(self.desktop, self.installed)
        self.check_hostile_pages(app, browser)
        self.check_browser_ends(app, browser)

    def test_installed_for_good_in_firefox_esr(self):
        # What the docs tell a person with Firefox ESR: the unsigned .xpi
        # installs for good once the signature check is off. In a real
        # window on the desktop, as a person sees it.
        app = self.start_watching()
        browser = FirefoxMoves(self.desktop, self.installed, for_good=True, headless=False)
        self.note("Firefox up in a real window with the extension installed for good")
        shot = self.assert_window_shows(app, FIRST, "first page")
        if DOC_DIR:
            os.makedirs(DOC_DIR, exist_ok=True)
            shutil.copy(shot.path, os.path.join(DOC_DIR, "extension-firefox.png"))
        self.check_browser_ends(app, browser)


if __name__ == "__main__":
    unittest.main(verbosity=2)
