"""korvalin-region's file as Korvalin's range file, as a person uses it: an
office list that takes more blocks than allowed goes through the tool, its
output becomes Korvalin.txt, and the window's verdicts are those the
report promises: inside for an address of the region, outside for one
far from it, inside for an address of a piece the report says is called
inside wrongly, outside for one it says is left outside."""

import os
import re
import subprocess
import unittest

from desktop_case import DesktopTest
from korvalin import INSIDE, OUTSIDE

FAKE_BROWSER = os.environ.get("FAKE_BROWSER_BIN", "")
REGION = os.environ.get("KORVALIN_REGION_BIN", "")

# Three separate parts, and a hole of 8 addresses in the first: the exact
# region takes 15 blocks, two can hold the large parts only.
OFFICE = """# head office, less the lab's eight addresses
10.20.0.0-10.20.127.255
10.20.128.8-10.20.255.255
# branch
172.16.5.0/24
# the printer at home
198.51.100.7
"""
PIECE = re.compile(r"^    (\d+\.\d+\.\d+\.\d+)(?: to (\d+\.\d+\.\d+\.\d+))? \(")


def first_pieces(report):
    """{"called inside": first address, "left outside": first address} of
    the largest piece the report names under each heading."""
    pieces, heading = {}, None
    for line in report.splitlines():
        if line.startswith("  outside the region, called inside"):
            heading = "called inside"
        elif line.startswith("  in the region, left outside"):
            heading = "left outside"
        elif heading and heading not in pieces and PIECE.match(line):
            pieces[heading] = PIECE.match(line).group(1)
    return pieces


class RegionVerdictTest(DesktopTest):
    def setUp(self):
        super().setUp()
        for name, path in (("FAKE_BROWSER_BIN", FAKE_BROWSER), ("KORVALIN_REGION_BIN", REGION)):
            if not os.access(path, os.X_OK):
                raise AssertionError(f"no program at {path!r}; set {name}")
        self.page = os.path.join(self.desktop.make_dir("pages"), "page")

    def show_server(self, address):
        # Numeric hosts resolve without asking any name service.
        with open(self.page, "w") as f:
            f.write(f'"http://{address}/","Page"')

    def test_the_window_gives_the_verdicts_the_report_tells(self):
        office = os.path.join(self.desktop.make_dir("lists"), "office.txt")
        with open(office, "w") as f:
            f.write(OFFICE)
        made = subprocess.run([REGION, "--blocks", "2", office], capture_output=True,
                              text=True, timeout=30)
        self.assertEqual(made.returncode, 1, made.stderr)  # an approximation
        self.assertIn("written exactly it takes 15 blocks", made.stderr)
        self.assertEqual(made.stdout, "10.20.0.0/16\n172.16.5.0/24\n")
        pieces = first_pieces(made.stderr)
        self.assertEqual(pieces, {"called inside": "10.20.128.0", "left outside": "198.51.100.7"},
                         made.stderr)
        self.note("range file made")

        self.show_server("10.20.1.2")
        browser = self.desktop.spawn([FAKE_BROWSER, "--service", "OfficeBrowser",
                                      "--reply-file", self.page], name="browser")
        browser.wait_for_line("ready")
        app = self.start_korvalin({"Korvalin.txt": made.stdout,
                                   "browsers.txt": "OfficeBrowser\n"})
        app.wait_verdict("10.20.1.2", INSIDE, "region-inside")
        for address, verdict, shot in (("203.0.113.7", OUTSIDE, "region-outside"),
                                       (pieces["called inside"], INSIDE, "region-called-inside"),
                                       (pieces["left outside"], OUTSIDE, "region-left-outside"),
                                       ("172.16.5.255", INSIDE, "region-branch")):
            self.show_server(address)
            app.wait_verdict(address, verdict, shot)
            self.note(f"{address}: {verdict}")
        app.assert_no_error_box_for(1.0)
        self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
