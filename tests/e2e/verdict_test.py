"""The whole job, as a person sees it and a screen reader reads it: a
stand-in browser shows a page, the window shows its server's address and
the verdict in its colour, and follows when the page changes."""

import os
import shutil
import subprocess
import unittest

from desktop_case import DesktopTest
from korvalin import INSIDE, OUTSIDE
from waiting import wait_until

FAKE_BROWSER = os.environ.get("FAKE_BROWSER_BIN", "")

# Numeric hosts resolve without asking any name service.
INSIDE_PAGE = '"http://10.1.2.3/intranet/index.html","Intranet"'
OUTSIDE_PAGE = '"http://203.0.113.7/news/","News"'
RANGES = "10.0.0.0/8\n192.168.0.0/16\n"
# The window's tool tip, as a screen reader reads it, for each state.
HINT_EMPTY = "No browser reports a page, so both lines are empty. korvalin-check tells why."
HINT_INSIDE = "The server of the browser's page is at 10.1.2.3, inside your region."
HINT_OUTSIDE = "The server of the browser's page is at 203.0.113.7, outside your region."
# Where the screenshots are kept for a person to look at.
SHOTS = os.path.join(os.environ.get("KORVALIN_BUILD_DIR", "."), "e2e-shots")


class VerdictTest(DesktopTest):
    def setUp(self):
        super().setUp()
        if not os.access(FAKE_BROWSER, os.X_OK):
            raise AssertionError(f"no stand-in browser at {FAKE_BROWSER!r}; set FAKE_BROWSER_BIN")
        self.page = os.path.join(self.desktop.make_dir("pages"), "page")
        self.show_page(INSIDE_PAGE)
        browser = self.desktop.spawn([FAKE_BROWSER, "--service", "DemoBrowser",
                                      "--reply-file", self.page], name="browser")
        browser.wait_for_line("ready")

    def show_page(self, reply):
        with open(self.page, "w") as f:
            f.write(reply)

    def test_follows_the_page_inside_then_outside_then_gone(self):
        app = self.start_korvalin({"Korvalin.txt": RANGES,
                                   "browsers.txt": "; the stand-in\nDemoBrowser\n"})
        app.wait_verdict("10.1.2.3", INSIDE, "inside")
        self.assertEqual(app.description(), HINT_INSIDE)
        self.shows_its_tool_tip_to_the_pointer(app)
        self.show_page(OUTSIDE_PAGE)
        app.wait_verdict("203.0.113.7", OUTSIDE, "outside")
        self.assertEqual(app.description(), HINT_OUTSIDE)
        # An https page has no host the window can take: no verdict stands.
        self.show_page('"https://10.1.2.3/","Secure"')
        app.wait_label_texts(("", ""))
        self.assertEqual(app.description(), HINT_EMPTY)
        app.assert_no_error_box_for(1.5)
        self.assertEqual(app.close(), 0)

    def shows_its_tool_tip_to_the_pointer(self, app):
        """The pointer rests on the lower label: the tip comes up, a window
        of the program's own beside the status window, which is unchanged."""
        window = app.status_window()
        before = self.desktop.screen.shot("before-tip")
        rect = self.desktop.windows.geometry(window).rect
        subprocess.run(["xdotool", "mousemove", str(rect[0] + 30), str(rect[1] + 30)],
                       env=self.desktop.env, check=True, timeout=10)

        def tip():
            shown = [w for w in self.desktop.windows.windows_of_client(window)
                     if w != window and self.desktop.windows.is_viewable(w)]
            return shown or None
        wait_until(tip, 10, what="the tool tip on the screen")
        shot = self.desktop.screen.shot("tool-tip")
        os.makedirs(SHOTS, exist_ok=True)
        shutil.copyfile(shot.path, os.path.join(SHOTS, "verdict-tool-tip.png"))
        # The window itself looks as it did.
        self.assertEqual(shot.colours(rect), before.colours(rect), shot.path)
        subprocess.run(["xdotool", "mousemove", "900", "700"], env=self.desktop.env, check=True,
                       timeout=10)


if __name__ == "__main__":
    unittest.main(verbosity=2)
