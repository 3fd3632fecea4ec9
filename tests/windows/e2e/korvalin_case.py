"""What the end-to-end tests under Wine share: korvalin.exe and the programs
beside it started in a temporary folder holding the two files, and the status
window read as a person sees it."""

import os
import shutil
import subprocess
import tempfile
import unittest

from wine_desktop import (CLIENT_HEIGHT, CLIENT_WIDTH, FAKE_BROWSER, KORVALIN, LABEL1_ROWS,
                          LABEL2_ROWS, WINDOW_LEFT, WINDOW_TOP, Screenshot, WineProcess,
                          close_like_a_person, missing_environment, rect_of, wait_until,
                          window_facts)

STATUS_WINDOW = "v 2.1"
TITLE = "Korvalin"
# Where a test leaves its screenshots, when it is given a place.
SCREENSHOTS = os.environ.get("KORVALIN_SCREENSHOTS")


class KorvalinCase(unittest.TestCase):
    # The Wine prefix the programs run in; None: the run's own.
    prefix = None

    def setUp(self):
        problem = missing_environment()
        if problem:
            self.fail(problem)
        self.dir = tempfile.mkdtemp(prefix="korvalin-wine-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.processes = []

    def tearDown(self):
        for process in reversed(self.processes):
            process.stop()

    def write(self, name, text):
        with open(os.path.join(self.dir, name), "w", encoding="latin-1", newline="") as f:
            f.write(text)

    def start(self, program, *args, **options):
        process = WineProcess(program, args, cwd=self.dir, prefix=self.prefix, **options)
        self.processes.append(process)
        return process

    def start_browser(self, service, *args):
        browser = self.start(FAKE_BROWSER, "--service", service, *args, stdout=subprocess.PIPE)
        self.assertTrue(browser.wait_for_line("ready"), "fake-browser.exe did not come up")
        return browser

    def start_korvalin(self, **options):
        return self.start(KORVALIN, **options)

    def status_window(self):
        """What user32 tells of the status window, once it is up; keeps its
        client area's corner for reading the screen."""
        facts = window_facts(STATUS_WINDOW, prefix=self.prefix)
        self.assertIsNotNone(facts, "the status window did not come up")
        self.client = rect_of(facts, "client")[:2]
        return facts

    def label_colours(self, screen, rows):
        return screen.colours_in_client_rows(self.client, rows)

    def close_and_expect_exit_code_0(self, korvalin):
        close_like_a_person(STATUS_WINDOW)
        self.assertEqual(korvalin.wait(timeout=20), 0)

    def wait_for_label2_colour(self, colour):
        """A screenshot whose lower label has `colour`, or None after a while."""
        def shot():
            screen = Screenshot()
            return screen if colour in self.label_colours(screen, LABEL2_ROWS) else None
        return wait_until(shot, timeout=15)

    def wait_for_verdict(self, colour, other, what):
        """A screenshot showing an address and the verdict in `colour` (and
        nothing in `other`), failing with `what` when none comes."""
        screen = self.wait_for_label2_colour(colour)
        self.assertIsNotNone(screen, f"no {what}")
        self.assertNotIn(other, self.label_colours(screen, LABEL2_ROWS))
        self.assertGreater(len(self.label_colours(screen, LABEL1_ROWS)), 1,
                           "the address is shown")
        return screen

    def wait_for_empty_labels(self):
        """True once both labels show nothing but the window's background."""
        return bool(wait_until(lambda: all(
            len(self.label_colours(Screenshot(), rows)) == 1
            for rows in (LABEL1_ROWS, LABEL2_ROWS)), timeout=15))

    def save_screenshot(self, screen, name):
        if SCREENSHOTS:
            os.makedirs(SCREENSHOTS, exist_ok=True)
            # The window with its frame and some desktop round it.
            screen.save_png(os.path.join(SCREENSHOTS, name), WINDOW_LEFT - 40, WINDOW_TOP - 40,
                            CLIENT_WIDTH + 100, CLIENT_HEIGHT + 100)
