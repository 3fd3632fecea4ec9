"""korvalin-launch as a person meets it: installed into a prefix, started
from the menu with an empty config folder, started again, started twice,
and started at login from its autostart entry, on a private desktop.

    launcher_test.py   (KORVALIN_CMAKE, KORVALIN_BUILD_DIR, KORVALIN_BIN,
                        FAKE_BROWSER_BIN in the environment)
"""

import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop_case import DesktopTest  # noqa: E402
from korvalin import (GREEN, INSIDE, OUTSIDE, RED, STATUS_TITLE, Korvalin,  # noqa: E402
                      assert_binary_exists)
from waiting import wait_until  # noqa: E402

CMAKE = os.environ.get("KORVALIN_CMAKE", "cmake")
BUILD = os.environ["KORVALIN_BUILD_DIR"]
FAKE_BROWSER = os.environ["FAKE_BROWSER_BIN"]
# The session's runner of XDG autostart entries (openbox's, as at login).
XDG_AUTOSTART = "/usr/lib/x86_64-linux-gnu/openbox-xdg-autostart"
# Where the screenshots are kept for a person to look at.
SHOTS = os.path.join(BUILD, "e2e-shots")
SAMPLES = ("Korvalin.txt", "browsers.txt")
LOCAL_PAGE = '"http://127.0.0.1/","Local"'  # 127.0.0.0/8 is a sample block
prefix = None


def setUpModule():
    global prefix
    assert_binary_exists()
    prefix = tempfile.mkdtemp(prefix="korvalin-launcher-prefix-")
    subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    os.makedirs(SHOTS, exist_ok=True)


def tearDownModule():
    shutil.rmtree(prefix)


class LauncherTest(DesktopTest):
    def setUp(self):
        super().setUp()
        self.launcher = os.path.join(prefix, "bin", "korvalin-launch")
        self.config = self.desktop.env["XDG_CONFIG_HOME"]
        self.files = os.path.join(self.config, "korvalin")

    def browser(self, service, reply):
        page = os.path.join(self.desktop.make_dir(f"page-{service}"), "page")
        self.set_page(page, reply)
        process = self.desktop.spawn([FAKE_BROWSER, "--service", service, "--reply-file", page],
                                     name=service)
        process.wait_for_line("ready")
        return page

    @staticmethod
    def set_page(page, reply):
        with open(page + ".new", "w") as f:
            f.write(reply)
        os.replace(page + ".new", page)

    def launch(self):
        # The launcher becomes korvalin in the same process, so the helper
        # reads the window of the process it started.
        return Korvalin(self.desktop, {}).start([self.launcher])

    def keep_shot(self, name):
        shot = self.desktop.screen.shot(name)
        kept = os.path.join(SHOTS, f"launcher-{name}.png")
        shutil.copyfile(shot.path, kept)
        return shot

    def assert_runs_in_the_files_folder(self, pid):
        self.assertEqual(os.readlink(f"/proc/{pid}/cwd"), self.files)
        self.assertEqual(os.path.basename(os.readlink(f"/proc/{pid}/exe")), "korvalin")

    def test_first_start_makes_the_sample_files_and_brings_up_the_window(self):
        self.assertFalse(os.path.exists(self.files))
        self.browser("Korvalin.Firefox", LOCAL_PAGE)
        app = self.launch()
        window = app.status_window()
        self.assertEqual(self.desktop.windows.title(window), STATUS_TITLE)
        for name in SAMPLES:
            with self.subTest(sample=name):
                self.assertTrue(filecmp.cmp(os.path.join(self.files, name),
                                            os.path.join(prefix, "share", "korvalin", name),
                                            shallow=False))
        self.assertEqual(sorted(os.listdir(self.files)), sorted(SAMPLES))
        self.assert_runs_in_the_files_folder(app.pid)
        app.wait_label_texts(("127.0.0.1", INSIDE))
        shot = self.keep_shot("first-start")
        green, red = app.verdict_pixels(shot)
        self.assertGreater(green, 20, shot.path)
        self.assertEqual(red, 0, shot.path)
        app.assert_no_error_box_for(1.5)
        self.assertEqual(app.close(), 0)

    def test_a_file_the_user_has_is_never_changed(self):
        os.makedirs(self.files)
        mine = "203.0.113.0/24\n"
        with open(os.path.join(self.files, "Korvalin.txt"), "w") as f:
            f.write(mine)
        self.browser("Korvalin.Chromium", LOCAL_PAGE)
        for start in (1, 2):
            with self.subTest(start=start):
                app = self.launch()
                app.status_window()
                # The user's region, not the sample's: 127.0.0.1 is outside.
                app.wait_label_texts(("127.0.0.1", OUTSIDE))
                with open(os.path.join(self.files, "Korvalin.txt")) as f:
                    self.assertEqual(f.read(), mine)
                self.assertTrue(os.path.isfile(os.path.join(self.files, "browsers.txt")))
                self.assertEqual(app.close(), 0)

    def test_two_instances_show_two_windows_at_one_place_each_polling(self):
        page = self.browser("Korvalin.Firefox", LOCAL_PAGE)
        first, second = self.launch(), self.launch()
        windows = [first.status_window(), second.status_window()]
        self.assertNotEqual(first.pid, second.pid)
        places = [self.desktop.windows.geometry(w).rect for w in windows]
        self.assertEqual(places[0], places[1])
        for app in (first, second):
            app.wait_label_texts(("127.0.0.1", INSIDE))
        # Both follow the browser: each asks it on its own.
        self.set_page(page, '"http://203.0.113.7/news/","News"')
        for app in (first, second):
            app.wait_label_texts(("203.0.113.7", OUTSIDE))
        shot = self.keep_shot("two-instances")
        # The upper window covers the other exactly; it shows the verdict.
        green, red = first.verdict_pixels(shot)
        self.assertGreater(red, 20, shot.path)
        self.assertEqual(green, 0, shot.path)
        self.assertEqual(first.close(), 0)
        self.assertEqual(second.close(), 0)

    def test_autostart_entry_starts_it_at_login_until_turned_off(self):
        self.browser("Korvalin.Firefox", LOCAL_PAGE)
        entry = os.path.join(self.config, "autostart", "korvalin.desktop")
        turned = subprocess.run([self.launcher, "--autostart", "on"], env=self.desktop.env,
                                capture_output=True, text=True)
        self.assertEqual(turned.returncode, 0, turned.stderr)
        self.assertTrue(os.path.isfile(entry))
        checked = subprocess.run(["desktop-file-validate", entry], capture_output=True,
                                 text=True)
        self.assertEqual((checked.returncode, checked.stdout), (0, ""))

        # What the session does at login.
        self.desktop.spawn([XDG_AUTOSTART, "OPENBOX"], name="autostart")
        window = self.desktop.windows.wait_for(STATUS_TITLE, timeout=20)
        pid = self.desktop.windows.pid(window)
        self.assert_runs_in_the_files_folder(pid)
        self.desktop.accessibility.wait_for(
            pid, lambda app: [label.name for label in app.labels()] == ["127.0.0.1", INSIDE],
            what="the autostarted window's labels")
        self.desktop.windows.close(window)
        wait_until(lambda: not self.desktop.windows.find(STATUS_TITLE), 10,
                   what="the autostarted window to close")

        turned = subprocess.run([self.launcher, "--autostart", "off"], env=self.desktop.env,
                                capture_output=True, text=True)
        self.assertEqual(turned.returncode, 0, turned.stderr)
        self.assertFalse(os.path.exists(entry))
        self.desktop.spawn([XDG_AUTOSTART, "OPENBOX"], name="autostart-off")
        self.desktop.windows.assert_stays_absent(STATUS_TITLE, 3)


if __name__ == "__main__":
    unittest.main(verbosity=2)
