"""korvalin-launch without a display: its command line, the autostart
entry, which file it gives Korvalin for each of the two (the person's, the
machine's, the sample's), what --where and korvalin-check say of it, and the
refusals, on the launcher as installed into a scratch prefix. Its korvalin
there is a stand-in that writes down what it was started on, so that a start
needs no display. What it does on a desktop (the window, the notifications)
is tests/e2e/launcher_test.py's.

Run it in tests/machine_folder/run.sh, whose /etc/korvalin is the test's own:
the test writes the machine's files there as an administrator would.

    launcher_test.py   (KORVALIN_CMAKE, KORVALIN_BUILD_DIR in the environment)
"""

import fcntl
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from installed_layout import read_desktop_entry, run

CMAKE = os.environ.get("KORVALIN_CMAKE", "cmake")
BUILD = os.environ["KORVALIN_BUILD_DIR"]
MACHINE = "/etc/korvalin"
NAMES = ("Korvalin.txt", "browsers.txt")
# What Korvalin was started on: its folder and, for each of its two names,
# where the name leads and what it reads there.
STAND_IN = """#!/usr/bin/python3
import json, os
seen = {"cwd": os.getcwd(), "files": {}}
for name in %r:
    path = os.path.realpath(name)
    with open(name) as f:
        seen["files"][name] = [path, f.read()]
with open(os.environ["STAND_IN_REPORT"], "w") as f:
    json.dump(seen, f)
""" % (NAMES,)


class LauncherTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="korvalin-launcher-")
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", cls.prefix], check=True,
                       stdout=subprocess.DEVNULL)
        cls.launcher = os.path.join(cls.prefix, "bin", "korvalin-launch")
        cls.check = os.path.join(cls.prefix, "bin", "korvalin-check")
        cls.samples = os.path.join(cls.prefix, "share", "korvalin")
        korvalin = os.path.join(cls.prefix, "bin", "korvalin")
        os.remove(korvalin)
        with open(korvalin, "w") as f:
            f.write(STAND_IN)
        os.chmod(korvalin, 0o755)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix)

    def setUp(self):
        if os.path.exists(MACHINE) and os.listdir(MACHINE):
            raise AssertionError(f"{MACHINE} is not empty: run this test in "
                                 "tests/machine_folder/run.sh")
        self.home = tempfile.mkdtemp(prefix="korvalin-launcher-home-")
        self.addCleanup(shutil.rmtree, self.home)
        self.addCleanup(self.clear_machine)
        self.config = os.path.join(self.home, "config")
        self.files = os.path.join(self.config, "korvalin")
        self.runtime = os.path.join(self.home, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.report = os.path.join(self.home, "started.json")
        self.entry = os.path.join(self.config, "autostart", "korvalin.desktop")

    @staticmethod
    def clear_machine():
        if os.path.isdir(MACHINE):
            for name in os.listdir(MACHINE):
                path = os.path.join(MACHINE, name)
                shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)

    def launch(self, *args, launcher=None, wrapper=(), **env):
        base = {k: v for k, v in os.environ.items()
                if k not in ("XDG_CONFIG_HOME", "DISPLAY", "WAYLAND_DISPLAY",
                             "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")}
        # No display: Qt's offscreen platform, which needs none, so that the
        # launcher goes all the way to starting its korvalin.
        base.update(HOME=self.home, XDG_CONFIG_HOME=self.config, XDG_RUNTIME_DIR=self.runtime,
                    QT_QPA_PLATFORM="offscreen", STAND_IN_REPORT=self.report, LC_ALL="C.UTF-8")
        for key, value in env.items():
            if value is None:
                base.pop(key, None)
            else:
                base[key] = value
        return run([*wrapper, launcher or self.launcher, *args], env=base, timeout=30)

    def started(self):
        """What the stand-in korvalin was started on, once; None when it was
        not started."""
        if not os.path.exists(self.report):
            return None
        with open(self.report) as f:
            seen = json.load(f)
        os.remove(self.report)
        return seen

    def write(self, path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path + ".new", "w") as f:
            f.write(text)
        os.replace(path + ".new", path)  # as an editor saves it

    def sample(self, name):
        with open(os.path.join(self.samples, name)) as f:
            return f.read()

    def first_lines(self, output):
        """The first line of each file's two in --where and korvalin-check:
        the file that holds what Korvalin reads."""
        lines = {}
        for line in output.splitlines():
            for name in NAMES:
                if line.startswith(name + ": ") and name not in lines:
                    lines[name] = line[len(name) + 2:]
        return lines

    # -- which file -------------------------------------------------------

    def test_each_file_is_chosen_on_its_own(self):
        # What the person's folder and the machine's hold under each name.
        combinations = [(own, machine) for own in ("mine", "sample", None)
                        for machine in ("machine", None)]
        # The two files are given different combinations in each run.
        for i, range_case in enumerate(combinations):
            list_case = combinations[len(combinations) - 1 - i]
            cases = dict(zip(NAMES, (range_case, list_case)))
            with self.subTest(cases=cases):
                shutil.rmtree(self.config, ignore_errors=True)
                self.clear_machine()
                expected = {}
                for name, (own, machine) in cases.items():
                    own_path = os.path.join(self.files, name)
                    machine_path = os.path.join(MACHINE, name)
                    if own == "mine":
                        self.write(own_path, f"mine {name}\n")
                    elif own == "sample":
                        self.write(own_path, self.sample(name))
                    if machine:
                        self.write(machine_path, f"machine {name}\n")
                    if own == "mine":
                        expected[name] = (own_path, f"mine {name}\n", False)
                    elif machine:
                        expected[name] = (machine_path, f"machine {name}\n", False)
                    else:
                        expected[name] = (own_path, self.sample(name), own is None)

                # --where and korvalin-check say it, and make nothing.
                before = sorted(os.listdir(self.files)) if os.path.isdir(self.files) else None
                where = self.launch("--where")
                self.assertEqual(where.returncode, 0, where.stderr)
                checked = run([self.check, "--address", "10.1.2.3"], cwd=self.home,
                              env={**os.environ, "HOME": self.home,
                                   "XDG_CONFIG_HOME": self.config}, timeout=30)
                for name, (path, _, made) in expected.items():
                    shown = os.path.join(self.samples, name) if made else path
                    self.assertEqual(self.first_lines(where.stdout)[name], shown, where.stdout)
                    if name == "Korvalin.txt":
                        self.assertEqual(self.first_lines(checked.stdout)[name], shown,
                                         checked.stdout)
                after = sorted(os.listdir(self.files)) if os.path.isdir(self.files) else None
                self.assertEqual(after, before)

                ran = self.launch()
                self.assertEqual(ran.returncode, 0, ran.stderr)
                seen = self.started()
                self.assertEqual(seen["cwd"], os.path.join(self.runtime, "korvalin"))
                for name, (path, text, made) in expected.items():
                    self.assertEqual(seen["files"][name], [path, text], name)
                    self.assertEqual(f"made {path}" in ran.stderr, made, ran.stderr)
                    if made:
                        self.assertIn("korvalin-check tells why", ran.stderr)
                # The machine's files are never copied to the person.
                for name, (own, machine) in cases.items():
                    if machine and own is None:
                        self.assertFalse(os.path.exists(os.path.join(self.files, name)))

    def test_an_administrators_change_reaches_the_next_start(self):
        # A first start before the administrator came: the person's copies
        # of the samples.
        self.assertEqual(self.launch().returncode, 0)
        self.assertEqual(self.started()["files"]["Korvalin.txt"][1], self.sample("Korvalin.txt"))
        copy = os.path.join(self.files, "Korvalin.txt")
        # The administrator puts the region on the machine, then changes it.
        for region in ("10.20.0.0/16\n", "10.20.0.0/16\n10.21.0.0/16\n"):
            with self.subTest(region=region):
                self.write(os.path.join(MACHINE, "Korvalin.txt"), region)
                self.assertEqual(self.launch().returncode, 0)
                seen = self.started()
                self.assertEqual(seen["files"]["Korvalin.txt"],
                                 [os.path.join(MACHINE, "Korvalin.txt"), region])
                # The list stays the person's copy of the sample.
                self.assertEqual(seen["files"]["browsers.txt"][0],
                                 os.path.join(self.files, "browsers.txt"))
                # The person's unchanged copy is left as it was.
                with open(copy) as f:
                    self.assertEqual(f.read(), self.sample("Korvalin.txt"))
        # Once the person changes their copy, theirs counts again.
        self.write(copy, "192.168.0.0/16\n")
        self.assertEqual(self.launch().returncode, 0)
        self.assertEqual(self.started()["files"]["Korvalin.txt"], [copy, "192.168.0.0/16\n"])

    def test_an_unreadable_machine_file_stops_with_a_clear_message(self):
        machine = os.path.join(MACHINE, "Korvalin.txt")
        self.write(machine, "10.20.0.0/16\n")
        # The administrators' own, as a file of another group would be.
        os.chown(machine, 65534, 65534)
        os.chmod(machine, 0o600)
        # Root reads every file: without the two capabilities that let it,
        # the launcher is refused as the person would be.
        unprivileged = ("setpriv", "--bounding-set", "-dac_override,-dac_read_search")
        for args in ((), ("--where",)):
            with self.subTest(args=args):
                ran = self.launch(*args, wrapper=unprivileged)
                self.assertEqual(ran.returncode, 1, ran.stdout + ran.stderr)
                self.assertIn(f"the machine's {machine} cannot be read (Permission denied)",
                              ran.stdout + ran.stderr)
                self.assertIsNone(self.started())
                # No sample in its place.
                self.assertFalse(os.path.exists(os.path.join(self.files, "Korvalin.txt")))
        checked = run([*unprivileged, self.check], cwd=self.home,
                      env={**os.environ, "HOME": self.home, "XDG_CONFIG_HOME": self.config},
                      timeout=30)
        self.assertEqual(checked.returncode, 1)
        self.assertIn("cannot be read (Permission denied), so Korvalin does not start",
                      checked.stdout)
        # A file of the person's own counts before it, readable or not.
        self.write(os.path.join(self.files, "Korvalin.txt"), "192.168.0.0/16\n")
        ran = self.launch(wrapper=unprivileged)
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertEqual(self.started()["files"]["Korvalin.txt"][1], "192.168.0.0/16\n")

    def test_a_second_start_on_the_same_desktop_starts_nothing(self):
        self.assertEqual(self.launch().returncode, 0)
        self.assertIsNotNone(self.started())
        # A Korvalin started by the launcher holds this lock while it runs.
        lock = os.path.join(self.runtime, "korvalin", "window-offscreen.lock")
        with open(lock, "r+") as held:
            fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
            ran = self.launch()
            self.assertEqual(ran.returncode, 0, ran.stderr)
            self.assertIn("Korvalin already runs on this desktop", ran.stderr)
            self.assertIsNone(self.started())
            # Another desktop of the same person is another claim.
            other = self.launch(QT_QPA_PLATFORM="minimal")
            self.assertEqual(other.returncode, 0, other.stderr)
            self.assertIsNotNone(self.started())

    def test_command_line(self):
        cases = [  # (arguments, exit status, text on stdout or stderr)
            (["--help"], 0, "usage: korvalin-launch"),
            (["--version"], 0, "korvalin-launch 2.0.0.0"),
            (["--bogus"], 2, "korvalin-launch: unknown option --bogus (try korvalin-launch --help)"),
            (["--autostart"], 2, "--autostart needs a value"),
            (["--autostart", "maybe"], 2, '--autostart takes on or off, not "maybe"'),
            (["--autostart=maybe"], 2, '--autostart takes on or off, not "maybe"'),
            (["--autostart", "on", "extra"], 2, "unknown argument extra"),
            (["--where", "--autostart", "on"], 2, "--autostart goes alone"),
            (["--where=yes"], 2, "--where takes no value"),
            # Asking for the help or the version ends the reading, as in every tool.
            (["--help", "--bogus"], 0, "usage: korvalin-launch"),
            (["--where", "--help"], 0, "usage: korvalin-launch"),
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

        # A folder to run in that is not the person's alone: another could
        # put links there for Korvalin to follow.
        folder = os.path.join(self.runtime, "korvalin")
        shutil.rmtree(folder, ignore_errors=True)
        os.mkdir(folder)
        os.chmod(folder, 0o755)
        ran = self.launch()
        self.assertEqual(ran.returncode, 1)
        self.assertIn(f"the folder {folder} is not yours alone", ran.stderr)
        self.assertIsNone(self.started())
        os.rmdir(folder)
        os.symlink(self.home, folder)
        ran = self.launch()
        self.assertEqual(ran.returncode, 1)
        self.assertIn(f"cannot open the folder {folder}", ran.stderr)
        self.assertIsNone(self.started())


if __name__ == "__main__":
    unittest.main(verbosity=2)
