"""The browser extension in a real Chromium, loaded unpacked, with the
native host that Chromium starts for it: the window follows the page in
front from tab to tab, still after more than 30 s of idleness (the open port
keeps the extension's service worker alive), shows https pages once the
option is on, and empties when Chromium quits, the host ending with it.
Headless for all that; in real windows on the desktop for two windows, the
focus moved from one to the other as a click does.

    KORVALIN_BIN=... KORVALIN_BROWSER_HOST_BIN=... KORVALIN_EXTENSION_DIR=build/extension \\
        /usr/bin/python3 extension_chromium_test.py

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

from chromium import Chromium  # noqa: E402
from extension_case import (CHROMIUM_ID, DOC_DIR, EXTENSION_DIR, FIRST, SECOND,  # noqa: E402
                            ExtensionTest, write_host_manifest)
from waiting import wait_until  # noqa: E402

OPTIONS_URL = f"chrome-extension://{CHROMIUM_ID}/options.html"
# Chromium ends an extension's idle service worker after 30 s unless
# something keeps it alive; the open native port must.
IDLE_SECONDS = 35
# Real windows side by side below Korvalin's, so that a picture shows all.
WINDOW_SIZE = (504, 560)
# --test-type: no bar across the page about --no-sandbox, which root needs.
WINDOW_FLAGS = [f"--window-size={WINDOW_SIZE[0]},{WINDOW_SIZE[1]}", "--window-position=0,200",
                "--test-type"]
SECOND_WINDOW = (516, 200, *WINDOW_SIZE)


class ChromiumMoves:
    """What a person does in Chromium, through its DevTools endpoint and, for
    the focus of its real windows, the window manager."""

    def __init__(self, desktop, headless):
        self.desktop = desktop
        self.chromium = Chromium(
            desktop, FIRST.url, headless=headless,
            flags=[f"--load-extension={os.path.join(EXTENSION_DIR, 'chromium')}",
                   "--ignore-certificate-errors", "--disable-features=HttpsUpgrades",
                   *([] if headless else WINDOW_FLAGS)],
            prepare=lambda profile: write_host_manifest(
                os.path.join(profile, "NativeMessagingHosts"),
                allowed_origins=[f"chrome-extension://{CHROMIUM_ID}/"]))
        self.chromium.wait_for_page(FIRST.url, FIRST.title)

    def current_tab(self):
        return self.chromium.pages()[0]["id"]

    def open_tab(self, url):
        """Opens `url` in a new tab in front and waits until it has loaded."""
        tab = self.chromium.open(url)
        wait_until(lambda: self._loaded(tab, url), 20, what=f"Chromium to load {url}")
        return tab

    def _loaded(self, tab, url):
        return any(p["id"] == tab and p["url"] == url and p["title"] not in ("", url)
                   for p in self.chromium.pages())

    def show_tab(self, tab):
        self.chromium.activate(tab)

    def open_window(self, url):
        return self.chromium.new_window(url, SECOND_WINDOW)

    def focus_window(self, tab):
        """Clicks the window whose front tab is `tab`, without switching tabs."""
        def window():
            title = next(p["title"] for p in self.chromium.pages() if p["id"] == tab)
            found = self.desktop.windows.find(f"{title} - Chromium", viewable=True)
            return found[0] if len(found) == 1 else None
        self.desktop.windows.activate(wait_until(window, 10, what=f"the window of tab {tab}"))

    def set_https_option(self, on, back_to):
        """Opens the options page in a tab of its own, clicks the switch,
        waits for "Saved", closes the tab."""
        options = self.chromium.open(OPTIONS_URL)

        def page(expression):
            return self.chromium.evaluate(options, expression)
        wait_until(lambda: page("document.body.dataset.loaded") == "true", 10,
                   what="the options page to load")
        if page("document.getElementById('httpsAsHttp').checked") != on:
            page("document.getElementById('httpsAsHttp').click()")
            wait_until(lambda: page("document.getElementById('status').textContent") == "Saved",
                       10, what="the options page to say Saved")
        self.chromium.devtools(f"/json/close/{options}")
        self.chromium.activate(back_to)

    def quit(self):
        self.chromium.quit()


class ChromiumExtensionTest(ExtensionTest):
    SERVICE = "Korvalin.Chromium"

    def test_the_window_follows_headless_chromium(self):
        app = self.start_watching()
        self.assert_window_empty(app, "no browser yet")
        browser = ChromiumMoves(self.desktop, headless=True)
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

    def test_the_window_follows_the_window_in_front(self):
        app = self.start_watching()
        browser = ChromiumMoves(self.desktop, headless=False)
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
