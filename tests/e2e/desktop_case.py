"""unittest base classes that give each test (or each class) a Desktop."""

import sys
import time
import unittest

from desktop import Desktop
from korvalin import Korvalin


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
