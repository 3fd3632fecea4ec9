"""Firefox and Chromium at once, each with the extension and its host, in
real windows on the desktop, both names in browsers.txt in either order:
the window shows the page of the browser whose window had the focus last,
and follows the focus from one to the other and back. Chromium in front on
a New Tab (opened with Ctrl+T, as a person does) empties the window, as a
lone browser's New Tab does; behind on that New Tab it leaves Firefox's
verdict alone, also when Firefox was brought to the front at once after
Ctrl+T (Chromium then tells of focus changes of its own window that are no
new focus, and takes the focus back, which the window follows).

    KORVALIN_BIN=build/src/korvalin KORVALIN_BUILD_DIR=build /usr/bin/python3 focus_browsers_test.py
"""

import os
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from extension_case import rerun_in_private_network  # noqa: E402

if __name__ == "__main__":
    rerun_in_private_network(__file__)

from extension_browsers import ChromiumMoves, FirefoxMoves  # noqa: E402
from extension_case import EMPTY_SECONDS, FIRST, FOLLOW_TIMEOUT, SECOND, ExtensionTest  # noqa: E402
from waiting import wait_until  # noqa: E402

FIREFOX, CHROMIUM = "Korvalin.Firefox", "Korvalin.Chromium"
# Firefox ESR's window title: the page's, then its name.
FIREFOX_TITLES = ("{} \u2014 Mozilla Firefox", "{} - Mozilla Firefox", "Mozilla Firefox")


class FocusBrowsersTest(ExtensionTest):
    def firefox_window(self, title):
        def window():
            for pattern in FIREFOX_TITLES:
                found = self.desktop.windows.find(pattern.format(title), viewable=True)
                if len(found) == 1:
                    return found[0]
            return None
        return wait_until(window, 20, what="Firefox's window")

    def activate_firefox(self, wid):
        """Brings Firefox's window to the front with the focus, as a click
        does. Firefox gives the X focus to an inner window of its own, so
        the window manager's active window tells that it took it."""
        def active():
            out = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], env=self.desktop.env,
                                 capture_output=True, text=True).stdout
            return out.strip().endswith(hex(wid))
        subprocess.run(["xdotool", "windowactivate", "--sync", str(wid)], env=self.desktop.env,
                       check=True, capture_output=True, timeout=20)
        wait_until(active, 10, what="Firefox's window to be the active one")

    def active_window(self):
        out = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], env=self.desktop.env,
                             capture_output=True, text=True).stdout
        return int(out.split()[-1], 16)

    def assert_window_keeps(self, app, page, what, front=None):
        """The window shows `page` for a while, and the window `front`, when
        given, stays the active one meanwhile."""
        deadline = time.monotonic() + EMPTY_SECONDS
        while time.monotonic() < deadline:
            self.assertEqual(app.label_texts(), (page.address, page.verdict), what)
            if front is not None:
                self.assertEqual(self.active_window(), front, f"{what}: the front window changed")
            time.sleep(0.25)
        self.note(f"{what}: the window kept {page.address}")

    def new_tab_by_keyboard(self, app, chromium, tab):
        """Chromium's window with `tab` in front, then Ctrl+T typed into it."""
        chromium.show_tab(tab)
        chromium.focus_window(tab)
        self.assert_window_shows(app, SECOND, "Chromium in front for Ctrl+T")
        window = self.desktop.windows.find(f"{SECOND.title} - Chromium", viewable=True)[0]
        self.desktop.windows.press_key(window, "ctrl+t")

    def check_the_window_follows_the_focus(self, services):
        app = self.start_watching(services)
        firefox = FirefoxMoves(self.desktop, self.installed, headless=False)
        self.addCleanup(firefox.quit)
        # Marionette makes Firefox take its windows as focused whatever the
        # window manager says; a person's Firefox follows the real focus.
        firefox.firefox.command("Marionette:SetContext", {"value": "chrome"})
        firefox.firefox.script("Services.prefs.setBoolPref('focusmanager.testmode', false)")
        firefox.firefox.command("Marionette:SetContext", {"value": "content"})
        firefox_window = self.firefox_window(FIRST.title)
        chromium = ChromiumMoves(self.desktop, self.installed, headless=False)
        self.addCleanup(chromium.quit)
        second = chromium.open_tab(SECOND.url)
        self.note(f"both browsers up, listed as {services}")

        chromium.focus_window(second)
        self.assert_window_shows(app, SECOND, "Chromium in front")
        self.activate_firefox(firefox_window)
        self.assert_window_shows(app, FIRST, "Firefox in front")
        chromium.focus_window(second)
        self.assert_window_shows(app, SECOND, "Chromium in front again")
        self.activate_firefox(firefox_window)
        self.assert_window_shows(app, FIRST, "Firefox in front again")

        # A New Tab in Chromium in front, opened with Ctrl+T as a person
        # does: no page, so no verdict; behind, it leaves Firefox's verdict
        # as it is. Chromium tells of its window losing the focus and
        # getting it again as the tab comes, though the focus never left.
        self.new_tab_by_keyboard(app, chromium, second)
        self.assert_window_empty(app, "Chromium in front on a New Tab")
        self.activate_firefox(firefox_window)
        self.assert_window_shows(app, FIRST, "Firefox in front of Chromium's New Tab")
        self.assert_window_keeps(app, FIRST, "Chromium behind on a New Tab", front=firefox_window)

        # Firefox brought to the front at once after Ctrl+T: Chromium calls
        # its own window focused while Firefox takes the focus, and once the
        # tab is made it brings its window back to the front, which the
        # window follows; the person brings Firefox forward again.
        self.new_tab_by_keyboard(app, chromium, second)
        subprocess.run(["xdotool", "windowactivate", str(firefox_window)], env=self.desktop.env,
                       check=True, capture_output=True, timeout=20)
        time.sleep(1.0)
        if self.active_window() != firefox_window:
            app.wait_label_texts(("", ""), FOLLOW_TIMEOUT)
            self.note("Chromium took the focus back for its New Tab: both labels empty")
            self.activate_firefox(firefox_window)
        self.assert_window_shows(app, FIRST, "Firefox in front at once after Ctrl+T")
        self.assert_window_keeps(app, FIRST, "Chromium behind on a New Tab of a quick Ctrl+T",
                                 front=firefox_window)

    def test_firefox_listed_first(self):
        self.check_the_window_follows_the_focus([FIREFOX, CHROMIUM])

    def test_chromium_listed_first(self):
        self.check_the_window_follows_the_focus([CHROMIUM, FIREFOX])


if __name__ == "__main__":
    unittest.main(verbosity=2)
