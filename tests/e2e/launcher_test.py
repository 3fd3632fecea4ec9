"""korvalin-launch as a person meets it: installed into a prefix, started
from the menu with an empty config folder, started again, started twice,
started with no X server, on the machine's region, and started at login from
its autostart entry, on a private desktop; what the desktop's notification
service is told, read by a service of the test's own.

Run it in tests/machine_folder/run.sh, whose /etc/korvalin is the test's own.

    launcher_test.py   (KORVALIN_CMAKE, KORVALIN_BUILD_DIR, KORVALIN_BIN,
                        FAKE_BROWSER_BIN in the environment)
"""

import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop_case import DesktopTest  # noqa: E402
from korvalin import (INSIDE, OUTSIDE, STATUS_TITLE, Korvalin,  # noqa: E402
                      assert_binary_exists)
from notification_recorder import notifications  # noqa: E402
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
RECORDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notification_recorder.py")
MACHINE = "/etc/korvalin"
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
        if os.path.exists(MACHINE) and os.listdir(MACHINE):
            raise AssertionError(f"{MACHINE} is not empty: run this test in "
                                 "tests/machine_folder/run.sh")
        super().setUp()
        self.launcher = os.path.join(prefix, "bin", "korvalin-launch")
        self.config = self.desktop.env["XDG_CONFIG_HOME"]
        self.files = os.path.join(self.config, "korvalin")
        self.start_folder = os.path.join(self.desktop.runtime_dir, "korvalin")

    def notification_service(self):
        recorder = self.desktop.spawn(["/usr/bin/python3", RECORDER], name="notifications")
        recorder.wait_for_line("ready")
        return recorder

    def one_notification(self, recorder, *words):
        """Waits for the one notification the service gets, checks that no
        second one follows and that it holds each of `words`."""
        sent = wait_until(lambda: notifications(recorder), 10, what="a notification")
        time.sleep(0.5)
        sent = notifications(recorder)
        self.assertEqual(len(sent), 1, sent)
        text = sent[0]["summary"] + " " + sent[0]["body"]
        for word in words:
            self.assertIn(word, text)
        self.assertEqual(sent[0]["app"], "Korvalin")
        return sent[0]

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

    def assert_runs_on_the_files(self, pid, files=None):
        """Korvalin runs in the launcher's folder, whose two names lead to
        `files` (by default the person's own)."""
        self.assertEqual(os.readlink(f"/proc/{pid}/cwd"), self.start_folder)
        self.assertEqual(os.path.basename(os.readlink(f"/proc/{pid}/exe")), "korvalin")
        for name in SAMPLES:
            target = (files or {}).get(name, os.path.join(self.files, name))
            self.assertEqual(os.readlink(os.path.join(self.start_folder, name)), target)

    def test_first_start_makes_the_samples_tells_what_to_do_and_brings_up_the_window(self):
        self.assertFalse(os.path.exists(self.files))
        recorder = self.notification_service()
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
        self.assert_runs_on_the_files(app.pid)
        app.wait_label_texts(("127.0.0.1", INSIDE))
        shot = self.keep_shot("first-start")
        green, red = app.verdict_pixels(shot)
        self.assertGreater(green, 20, shot.path)
        self.assertEqual(red, 0, shot.path)
        # Where the files are, that the region is a sample to replace, and
        # where to look when the window stays empty.
        self.one_notification(recorder, self.files, "a sample region", "korvalin-region",
                              "korvalin-check tells why")
        app.assert_no_error_box_for(1.5)
        self.assertEqual(app.close(), 0)

    def test_without_a_notification_service_the_window_comes_up_and_the_lines_are_printed(self):
        self.browser("Korvalin.Firefox", LOCAL_PAGE)
        app = self.launch()
        app.status_window()
        app.wait_label_texts(("127.0.0.1", INSIDE))
        errors = app.process.errors()
        for name in SAMPLES:
            self.assertIn(f"korvalin-launch: made {os.path.join(self.files, name)}", errors)
        self.assertIn("korvalin-check tells why", errors)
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

    def test_the_machines_region_and_the_administrators_change_at_the_next_start(self):
        self.browser("Korvalin.Firefox", LOCAL_PAGE)
        region = os.path.join(MACHINE, "Korvalin.txt")
        self.addCleanup(os.remove, region)
        for blocks, verdict in (("203.0.113.0/24\n", OUTSIDE), ("127.0.0.0/8\n", INSIDE)):
            with self.subTest(blocks=blocks):
                with open(region + ".new", "w") as f:
                    f.write(blocks)
                os.replace(region + ".new", region)
                app = self.launch()
                app.status_window()
                app.wait_label_texts(("127.0.0.1", verdict))
                self.assert_runs_on_the_files(app.pid, {"Korvalin.txt": region})
                self.assertFalse(os.path.exists(os.path.join(self.files, "Korvalin.txt")))
                self.assertEqual(app.close(), 0)

    def test_a_second_start_brings_the_first_window_to_the_front(self):
        recorder = self.notification_service()
        self.browser("Korvalin.Firefox", LOCAL_PAGE)
        first = self.launch()
        window = first.status_window()
        first.wait_label_texts(("127.0.0.1", INSIDE))
        wait_until(lambda: notifications(recorder), 10, what="the first start's notification")
        # Another program's window in front of it.
        other = self.desktop.spawn(["xmessage", "-geometry", "+150+90", "in front"],
                                   name="xmessage")
        other_window = self.desktop.windows.wait_for("xmessage")
        self.desktop.windows.activate(other_window)
        wait_until(lambda: self.active_window() == other_window, 10, what="the other in front")
        before = len(notifications(recorder))
        second = subprocess.run([self.launcher], env=self.desktop.env, capture_output=True,
                                text=True, timeout=30)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIn("Korvalin already runs on this desktop", second.stderr)
        wait_until(lambda: self.active_window() == window, 10, what="the first window in front")
        self.keep_shot("second-start")
        sent = wait_until(lambda: notifications(recorder)[before:], 10,
                          what="the second start's notification")
        self.assertEqual(len(sent), 1, sent)
        self.assertIn("already runs on this desktop", sent[0]["body"])
        self.assertIn("brought to the front", sent[0]["body"])
        self.assertEqual(self.desktop.windows.find(STATUS_TITLE, viewable=True), [window])
        other.stop()
        # Korvalin started by hand keeps its way: a window of its own.
        by_hand = Korvalin(self.desktop, {"Korvalin.txt": "127.0.0.0/8\n",
                                          "browsers.txt": "Korvalin.Firefox\n"}).start()
        by_hand.status_window()
        self.assertEqual(len(self.desktop.windows.find(STATUS_TITLE, viewable=True)), 2)
        self.assertEqual(by_hand.close(), 0)
        self.assertEqual(first.close(), 0)

    def test_no_x_server_is_told_to_the_desktop_and_the_terminal(self):
        recorder = self.notification_service()
        # A Wayland session whose XWayland is not there.
        ran = subprocess.run([self.launcher], capture_output=True, text=True, timeout=30,
                             env=dict(self.desktop.env, DISPLAY=":9999",
                                      WAYLAND_DISPLAY="wayland-9"))
        self.assertEqual(ran.returncode, 1)
        self.assertIn("XWayland is missing or not running", ran.stderr)
        self.one_notification(recorder, "Korvalin did not start", "XWayland is missing",
                              "QT_QPA_PLATFORM=wayland")
        # Nothing was made for a start that could not be.
        self.assertFalse(os.path.exists(self.files))

    def active_window(self):
        out = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], env=self.desktop.env,
                             capture_output=True, text=True, timeout=10).stdout
        return int(out.split()[-1], 16) if "window id #" in out else None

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
        self.assert_runs_on_the_files(pid)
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
