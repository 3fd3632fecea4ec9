"""korvalin-check beside a real Chromium, as a person runs it in a terminal
when Korvalin's window stays empty: first with the bridge not on PATH (the
check says the start attempt finds nothing), then with it on PATH (the
check says what the window would start and starts nothing; with --start
its own tick starts the bridge), then once the bridge answers (the check
tells the page, its host, the address and the verdict). A bridge that
Korvalin starts ends with whoever started it, so the bridge that answers
is started by a `korvalin-check --watch --start` left running, as the
window would be. No display is given to the check itself.

It runs in a private network namespace with loopback alone (it re-runs
itself through tests/private_net/run.sh when started outside one), so the
page can be served on port 80 and nothing can leave the machine.

    KORVALIN_CHECK_BIN=... KORVALIN_CHROMIUM_BIN=... /usr/bin/python3 check_chromium_test.py
"""

import os
import sys
import unittest

from private_network import in_private_network, rerun_in_private_network

if __name__ == "__main__":
    rerun_in_private_network(__file__)

from chromium import Chromium  # noqa: E402
from desktop import MARKER  # noqa: E402
from desktop_case import DesktopTest  # noqa: E402
from korvalin import INSIDE  # noqa: E402
from pages import PageServers  # noqa: E402
from processes import programs_marked  # noqa: E402
from waiting import wait_until  # noqa: E402

CHECK = os.path.abspath(os.environ.get("KORVALIN_CHECK_BIN", ""))
BRIDGE = os.path.abspath(os.environ.get("KORVALIN_CHROMIUM_BIN", ""))

PAGE = ("127.0.0.1", "/erste.html", "Erste Seite")
RANGES = "127.0.0.0/8\n"
BROWSERS = "korvalin-chromium\n"
IDLE_EXIT_SECONDS = 3
ANSWER_TIMEOUT = 60.0


class CheckBesideChromiumTest(DesktopTest):
    def setUp(self):
        if not in_private_network():
            self.skipTest("needs a private network namespace (run through private_net/run.sh)")
        for program, variable in ((CHECK, "KORVALIN_CHECK_BIN"), (BRIDGE, "KORVALIN_CHROMIUM_BIN")):
            if not os.access(program, os.X_OK):
                raise AssertionError(f"no program at {program!r}; set {variable}")
        # "The bridge not on PATH" means this machine's PATH too.
        self.hide_installed_korvalin()
        super().setUp()
        self.pages = PageServers({(PAGE[0], PAGE[1]): PAGE[2]})
        self.addCleanup(self.pages.close)
        self.folder = self.desktop.make_dir("korvalin")
        for name, text in (("Korvalin.txt", RANGES), ("browsers.txt", BROWSERS)):
            with open(os.path.join(self.folder, name), "w") as f:
                f.write(text)

    def start_check(self, path, profile, *args):
        return self.desktop.spawn(
            [CHECK, *args], cwd=self.folder, name="korvalin-check",
            env={"PATH": path, "DISPLAY": None, "KORVALIN_CHROMIUM_PROFILE": profile,
                 "KORVALIN_CHROMIUM_IDLE_EXIT": str(IDLE_EXIT_SECONDS)})

    def check(self, path, profile, *args):
        """One run of korvalin-check in the folder: its exit code and output."""
        process = self.start_check(path, profile, *args)
        code = process.wait_exit(60)
        return code, process.output()

    def bridges(self):
        return programs_marked(MARKER, self.desktop.dir, "korvalin-chromium")

    def wait_for_no_bridge(self, timeout, what):
        wait_until(lambda: not self.bridges(), timeout, what=what)

    def test_the_check_tells_each_step_with_a_real_chromium(self):
        browser = Chromium(self.desktop, f"http://{PAGE[0]}{PAGE[1]}")
        browser.wait_for_page(f"http://{PAGE[0]}{PAGE[1]}", PAGE[2])
        system_path = os.environ.get("PATH", "/usr/bin:/bin")

        code, output = self.check(system_path, browser.profile)
        print(f"$ korvalin-check    # the bridge not on PATH\n{output}$ echo $?\n{code}",
              file=sys.stderr)
        self.assertEqual(code, 1, output)
        self.assertIn('"korvalin-chromium": no server offers the name', output)
        self.assertIn('the window\'s start attempt "korvalin-chromium WWW_GetWindowInfo" finds '
                      'no program of that name: nothing to start', output)
        self.assertIn("The window shows: nothing (both labels empty)", output)

        with_bridge = f"{os.path.dirname(BRIDGE)}:{system_path}"
        code, output = self.check(with_bridge, browser.profile)
        self.assertIn('the window would now run "korvalin-chromium WWW_GetWindowInfo", which runs '
                      'the program korvalin-chromium, once a second; not run here', output)
        self.assertEqual(self.bridges(), [], "the check started the bridge")
        code, output = self.check(with_bridge, browser.profile, "--start")
        self.assertIn("started (33), then asked again at once", output)
        self.assertIn("browsers.txt:1: warning: names a program Korvalin can start", output)
        # That bridge ends with the check, or after its idle time should the
        # check have ended before the bridge could see who started it.
        self.wait_for_no_bridge(IDLE_EXIT_SECONDS + 10, "the one tick's bridge to end")

        watch = self.start_check(with_bridge, browser.profile, "--watch", "--start")

        def answered():
            code, output = self.check(with_bridge, browser.profile)
            return (code, output) if code == 0 else None

        code, output = wait_until(answered, ANSWER_TIMEOUT, interval=0.5, what="the bridge to answer")
        print(f"$ korvalin-check    # the bridge on PATH and answering\n{output}$ echo $?\n{code}",
              file=sys.stderr)
        self.assertIn('"korvalin-chromium": answered "\\"http://127.0.0.1/erste.html\\",'
                      '\\"Erste Seite\\""', output)
        self.assertIn('page host: "127.0.0.1"', output)
        self.assertIn(f"The window shows: 127.0.0.1  {INSIDE} (inside, green)", output)

        # The bridge stays and has no page to read any more.
        browser.close()
        code, output = self.check(with_bridge, browser.profile)
        self.assertEqual(code, 1, output)
        self.assertIn('"korvalin-chromium": a server took the connect and refused the request',
                      output)
        self.assertIn("The window shows: nothing (both labels empty)", output)

        self.assertTrue(watch.running(), watch.errors())
        watch.terminate()
        self.wait_for_no_bridge(10, "the bridge to end with the watch that started it")


if __name__ == "__main__":
    unittest.main(verbosity=2)
