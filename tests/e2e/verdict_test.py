"""The whole job, as a person sees it and a screen reader reads it: a
stand-in browser shows a page, the window shows its server's address and
the verdict in its colour, and follows when the page changes."""

import os
import unittest

from desktop_case import DesktopTest
from korvalin import INSIDE, OUTSIDE

FAKE_BROWSER = os.environ.get("FAKE_BROWSER_BIN", "")

# Numeric hosts resolve without asking any name service.
INSIDE_PAGE = '"http://10.1.2.3/intranet/index.html","Intranet"'
OUTSIDE_PAGE = '"http://203.0.113.7/news/","News"'
RANGES = "10.0.0.0/8\n192.168.0.0/16\n"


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
        self.show_page(OUTSIDE_PAGE)
        app.wait_verdict("203.0.113.7", OUTSIDE, "outside")
        # An https page has no host the window can take: no verdict stands.
        self.show_page('"https://10.1.2.3/","Secure"')
        app.wait_label_texts(("", ""))
        app.assert_no_error_box_for(1.5)
        self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
