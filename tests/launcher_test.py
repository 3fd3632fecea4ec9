"""korvalin-launch without a display: its command line, the autostart
entry, and the refusals, on the launcher as installed into a scratch
prefix. What it does on a desktop (the files of the first start, the window)
is tests/e2e/launcher_test.py's.

    launcher_test.py   (KORVALIN_CMAKE, KORVALIN_BUILD_DIR in the environment)
"""

import os
import shutil
import subprocess
import tempfile
import unittest

from installed_layout import read_desktop_entry, run

CMAKE = os.environ.get("KORVALIN_CMAKE", "cmake")
BUILD = os.environ["KORVALIN_BUILD_DIR"]


class LauncherTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="korvalin-launcher-")
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", cls.prefix], check=True,
                       stdout=subprocess.DEVNULL)
        cls.launcher = os.path.join(cls.prefix, "bin", "korvalin-launch")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix)

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="korvalin-launcher-home-")
        self.addCleanup(shutil.rmtree, self.home)
        self.config = os.path.join(self.home, "config")
        self.entry = os.path.join(self.config, "autostart", "korvalin.desktop")

    def launch(self, *args, launcher=None, **env):
        base = {k: v for k, v in os.environ.items() if k not in ("XDG_CONFIG_HOME", "DISPLAY")}
        base.update(HOME=self.home, XDG_CONFIG_HOME=self.config)
        for key, value in env.items():
            if value is None:
                base.pop(key, None)
            else:
                base[key] = value
        return run([launcher or self.launcher, *args], env=base, timeout=30)

    def test_command_line(self):
        cases = [  # (arguments, exit status, text on stdout or stderr)
            (["--help"], 0, "usage: korvalin-launch"),
            (["--version"], 0, "korvalin-launch 2.0.0.0"),
            (["--bogus"], 2, "usage: korvalin-launch"),
            (["--autostart"], 2, "usage: korvalin-launch"),
            (["--autostart", "maybe"], 2, "usage: korvalin-launch"),
            (["--autostart", "on", "extra"], 2, "usage: korvalin-launch"),
            (["--help", "--version"], 2, "usage: korvalin-launch"),
        ]
        for args, status, text in cases:
            with self.subTest(args=args):
                ran = self.launch(*args)
                self.assertEqual(ran.returncode, status, ran.stderr)
                self.assertIn(text, ran.stdout + ran.stderr)
                # Nothing is made for a command line that is refused or only asks.
                self.assertFalse(os.path.exists(self.config))

    def test_autostart_on_writes_the_menu_entry_that_starts_this_launcher(self):
        for turn in (1, 2):  # a second "on" leaves the same entry
            with self.subTest(turn=turn):
                ran = self.launch("--autostart", "on")
                self.assertEqual(ran.returncode, 0, ran.stderr)
                checked = run(["desktop-file-validate", self.entry])
                self.assertEqual((checked.returncode, checked.stdout), (0, ""))
                entry = read_desktop_entry(self.entry)
                menu = read_desktop_entry(
                    os.path.join(self.prefix, "share", "applications", "korvalin.desktop"))
                self.assertEqual(entry, menu)
                self.assertEqual(entry["Exec"], self.launcher)
        self.assertEqual(os.listdir(os.path.dirname(self.entry)), ["korvalin.desktop"])

    def test_autostart_off_removes_only_its_entry(self):
        os.makedirs(os.path.dirname(self.entry))
        other = os.path.join(os.path.dirname(self.entry), "other.desktop")
        with open(other, "w") as f:
            f.write("[Desktop Entry]\n")
        self.assertEqual(self.launch("--autostart", "on").returncode, 0)
        for turn in (1, 2):  # off when already off is no error
            with self.subTest(turn=turn):
                ran = self.launch("--autostart", "off")
                self.assertEqual(ran.returncode, 0, ran.stderr)
                self.assertFalse(os.path.exists(self.entry))
                self.assertTrue(os.path.exists(other))

    def test_the_entry_names_the_launcher_through_a_link_by_its_real_place(self):
        link = os.path.join(self.home, "korvalin-launch")
        os.symlink(self.launcher, link)
        self.assertEqual(self.launch("--autostart", "on", launcher=link).returncode, 0)
        self.assertEqual(read_desktop_entry(self.entry)["Exec"], self.launcher)

    def test_without_xdg_config_home_or_with_a_relative_one_the_home_config_is_used(self):
        for value in (None, "", "relative/config"):
            with self.subTest(XDG_CONFIG_HOME=value):
                ran = self.launch("--autostart", "on", XDG_CONFIG_HOME=value)
                self.assertEqual(ran.returncode, 0, ran.stderr)
                entry = os.path.join(self.home, ".config", "autostart", "korvalin.desktop")
                self.assertTrue(os.path.isfile(entry))
                os.remove(entry)

    def test_refusals(self):
        # The user's folder cannot be made: a file stands where it should be.
        with open(self.config, "w") as f:
            f.write("not a folder")
        ran = self.launch()
        self.assertEqual(ran.returncode, 1)
        self.assertIn("korvalin-launch:", ran.stderr)
        os.remove(self.config)

        # A launcher whose path would need quoting in an Exec line: the same
        # install in a folder with a space in its name.
        odd = os.path.join(self.home, "with space")
        shutil.copytree(self.prefix, odd, symlinks=True)
        ran = self.launch("--autostart", "on", launcher=os.path.join(odd, "bin", "korvalin-launch"))
        self.assertEqual(ran.returncode, 1)
        self.assertIn("autostart entry", ran.stderr)
        self.assertFalse(os.path.exists(self.entry))

        # No HOME and no XDG_CONFIG_HOME: no folder to use.
        ran = self.launch("--autostart", "on", HOME=None, XDG_CONFIG_HOME=None)
        self.assertNotEqual(ran.returncode, 0)
        self.assertIn("HOME", ran.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
