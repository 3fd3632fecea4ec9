"""The browser extension in a real Firefox (headless), installed as a
temporary add-on, with the native host that Firefox starts for it: the
window follows the page in front from tab to tab and window to window,
shows https pages once the option is on, and empties when Firefox quits,
the host ending with it.

    KORVALIN_BIN=... KORVALIN_BROWSER_HOST_BIN=... KORVALIN_EXTENSION_DIR=build/extension \\
        /usr/bin/python3 extension_firefox_test.py
"""

import json
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from extension_case import rerun_in_private_network  # noqa: E402

if __name__ == "__main__":
    rerun_in_private_network(__file__)

from extension_case import (EXTENSION_DIR, FIREFOX_ID, FIRST, ExtensionTest,  # noqa: E402
                            write_host_manifest)
from firefox import Firefox  # noqa: E402
from waiting import wait_until  # noqa: E402

# Firefox gives each add-on a random internal address unless the profile
# names one; naming it lets the test open the options page.
ADDON_UUID = "6f1c2d3e-4b5a-4c6d-8e7f-9a0b1c2d3e4f"
OPTIONS_URL = f"moz-extension://{ADDON_UUID}/options.html"


class FirefoxMoves:
    """What a person does in Firefox, through Marionette."""

    def __init__(self, desktop):
        self.firefox = Firefox(desktop, prefs={
            "extensions.webextensions.uuids": json.dumps({FIREFOX_ID: ADDON_UUID}),
            # Plain http pages stay plain: no attempt at https first.
            "dom.security.https_first": False,
            "dom.security.https_only_mode": False,
        })
        self.firefox.install_addon(os.path.join(EXTENSION_DIR, "korvalin-page-watch.xpi"))

    def current_tab(self):
        return self.firefox.current()

    def open_tab(self, url):
        tab = self.firefox.new_window("tab")
        self.firefox.switch_to(tab)
        self.firefox.navigate(url)
        return tab

    def show_tab(self, tab):
        self.firefox.switch_to(tab)

    def open_window(self, url):
        """Opens `url` in a new window; gives the handle of its one tab."""
        tab = self.firefox.new_window("window")
        self.firefox.switch_to(tab)
        self.firefox.navigate(url)
        return tab

    def focus_window(self, tab):
        # The tab is already the one in front of its window: this brings
        # the window forward without switching tabs.
        self.firefox.switch_to(tab)

    def set_https_option(self, on, back_to):
        """Opens the options page in a tab of its own, sets the switch as a
        click does, waits for "Saved", closes the tab."""
        before = set(self.firefox.handles())
        # Extension pages open from the browser's own code, not a web page's.
        self.firefox.command("Marionette:SetContext", {"value": "chrome"})
        try:
            self.firefox.script("openTrustedLinkIn(arguments[0], 'tab')", [OPTIONS_URL])
        finally:
            self.firefox.command("Marionette:SetContext", {"value": "content"})
        options = wait_until(lambda: set(self.firefox.handles()) - before, 10,
                             what="the options tab").pop()
        self.firefox.switch_to(options)
        wait_until(lambda: self.firefox.script("return document.body.dataset.loaded"), 10,
                   what="the options page to load")
        if self.firefox.script("return document.getElementById('httpsAsHttp').checked") != on:
            self.firefox.click("#httpsAsHttp")
            wait_until(lambda: self.firefox.script(
                "return document.getElementById('status').textContent") == "Saved", 10,
                what="the options page to say Saved")
        self.firefox.command("WebDriver:CloseWindow")
        self.firefox.switch_to(back_to)

    def quit(self):
        self.firefox.quit()


class FirefoxExtensionTest(ExtensionTest):
    SERVICE = "Korvalin.Firefox"

    def test_the_window_follows_firefox(self):
        write_host_manifest(self.desktop.path("home", ".mozilla", "native-messaging-hosts"),
                            allowed_extensions=[FIREFOX_ID])
        app = self.start_watching()
        self.assert_window_empty(app, "no browser yet")
        browser = FirefoxMoves(self.desktop)
        self.note("Firefox up, the extension installed")
        browser.firefox.navigate(FIRST.url)
        first, _ = self.check_tabs(app, browser)
        self.check_two_windows(app, browser, first)
        self.check_https_option(app, browser)
        self.check_browser_ends(app, browser)


if __name__ == "__main__":
    unittest.main(verbosity=2)
