"""The browser extension in a real Firefox (headless), installed as a
temporary add-on, with the native host that Firefox starts for it: the
window follows the page in front from tab to tab and window to window,
shows https pages once the option is on, and empties when Firefox quits,
the host ending with it.

    KORVALIN_BIN=... KORVALIN_BROWSER_HOST_BIN=... KORVALIN_EXTENSION_DIR=build/extension \\
        /usr/bin/python3 extension_firefox_test.py
"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from extension_case import rerun_in_private_network  # noqa: E402

if __name__ == "__main__":
    rerun_in_private_network(__file__)

from extension_browsers import FirefoxMoves  # noqa: E402
from extension_case import ExtensionTest  # noqa: E402


class FirefoxExtensionTest(ExtensionTest):
    SERVICE = "Korvalin.Firefox"

    def test_the_window_follows_firefox(self):
        app = self.start_watching()
        self.assert_window_empty(app, "no browser yet")
        browser = FirefoxMoves(self.desktop)
        self.note("Firefox up with the extension, showing the first page")
        first, _ = self.check_tabs(app, browser)
        self.check_two_windows(app, browser, first)
        self.check_https_option(app, browser)
        self.check_browser_ends(app, browser)


if __name__ == "__main__":
    unittest.main(verbosity=2)
