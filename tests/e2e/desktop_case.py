"""unittest base classes that give each test (or each class) a Desktop."""

import sys
import time
import unittest

from desktop import Desktop
from korvalin import Korvalin
from unpacked_install import HiddenKorvalin


class DesktopTest(unittest.TestCase):
    """A fresh desktop for every test, ended after it: self.desktop. Steps
    noted with note(what) are printed with their times after the test."""

    def setUp(self):
        self.desktop = Desktop()
        self.desktop.start()
        self.addCleanup(self.desktop.close)
        self.started = time.monotonic()
        self.timings = []

    def note(self, what):
        self.timings.append((what, time.monotonic() - self.started))

    def hide_installed_korvalin(self):
        """Out of sight until the test ends: a Korvalin installed on this
        machine (the package, or an install for /usr or /usr/local), which
        a test that looks at the system's folders and PATH must not meet.
        Only in a private mount namespace (tests/private_net/run.sh)."""
        hidden = HiddenKorvalin()
        self.addCleanup(hidden.remove)
        if hidden.paths:
            print(f"  hid this machine's Korvalin: {', '.join(hidden.paths)}", file=sys.stderr)

    def tearDown(self):
        for what, seconds in self.timings:
            print(f"  {seconds:6.2f} s  {what}", file=sys.stderr)

    def start_korvalin(self, files, env=None):
        return Korvalin(self.desktop, files, env).start()


class SharedDesktopTest(unittest.TestCase):
    """One desktop for all tests of the class, for checks that only look."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()
        cls.desktop.start()
        cls.addClassCleanup(cls.desktop.close)
