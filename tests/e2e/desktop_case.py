"""unittest base classes that give each test (or each class) a Desktop."""

import unittest

from desktop import Desktop
from korvalin import Korvalin


class DesktopTest(unittest.TestCase):
    """A fresh desktop for every test, ended after it: self.desktop."""

    def setUp(self):
        self.desktop = Desktop()
        self.desktop.start()
        self.addCleanup(self.desktop.close)

    def start_korvalin(self, files, env=None):
        return Korvalin(self.desktop, files, env).start()


class SharedDesktopTest(unittest.TestCase):
    """One desktop for all tests of the class, for checks that only look."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()
        cls.desktop.start()
        cls.addClassCleanup(cls.desktop.close)
