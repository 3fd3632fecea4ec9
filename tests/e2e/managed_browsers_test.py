"""An administrator installs the extension for every user by policy: the
Debian package, built with CPack, unpacked and laid over the system's
folders in a private mount namespace, /etc writable there alone
(writable_etc.py), and korvalin-browser-policy run as the package installs
it. Each browser starts in a new profile with no extension flag; with the
policy in force it installs the extension with no click, starts the
package's host, and the window shows the page's verdict; once the policy is
taken away, a new profile loads nothing and the window stays empty.

- Chromium without Debian's wrapper (which would also load the package's
  unpacked copy, of the older ID), as Google Chrome and Edge start: neither
  can be installed here, and their policy file is the same one. So nothing
  but the policy can bring the extension in.
- Firefox ESR with an administrator's own policies.json, which the policy
  is merged into and which comes back as it was. The package's copy in
  Firefox's system scope is left out: Debian's firefox-esr loads it by
  itself (e2e_package_browsers), a Firefox that takes no unsigned add-on
  from there needs the policy.

    KORVALIN_BIN=build/src/korvalin KORVALIN_BUILD_DIR=build /usr/bin/python3 managed_browsers_test.py
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from extension_case import rerun_in_private_network  # noqa: E402

if __name__ == "__main__":
    rerun_in_private_network(__file__)

from chromium import QUIET_FLAGS, Chromium  # noqa: E402
from extension_case import CHROMIUM_ID, EMPTY_SECONDS, FIRST, ExtensionTest  # noqa: E402
from firefox import Firefox  # noqa: E402
from package_browsers_test import CHROMIUM_FLAGS, build_package  # noqa: E402
from unpacked_install import UnpackedInstall  # noqa: E402
from waiting import wait_until  # noqa: E402
from writable_etc import WritableEtc  # noqa: E402

POLICY_TOOL = "/usr/bin/korvalin-browser-policy"
CRX_ID = "coedinmoocgblnabbnicomnaomghefll"
# A policy's extension is fetched by the browser's updater, which this
# flag switches off; the private network keeps it on this machine.
POLICY_QUIET_FLAGS = [f for f in QUIET_FLAGS if f != "--disable-background-networking"]
# Debian's binary without its wrapper, as Chrome and Edge start.
CHROMIUM_WITHOUT_WRAPPER = "/usr/lib/chromium/chromium"
# Debian's wrapper, which reads /etc/chromium.d/ (the package's snippet).
CHROMIUM_WITH_WRAPPER = "/usr/bin/chromium"
FIREFOX_SYSTEM_SCOPE = "usr/share/mozilla"
FIREFOX_POLICIES = "/etc/firefox/policies/policies.json"
# The administrator's own policies, which must stay.
ADMINISTRATORS_POLICIES = {"policies": {
    "DisableFirefoxStudies": True,
    "Preferences": {"browser.startup.homepage_override.mstone": {"Value": "ignore",
                                                                 "Status": "default"}}}}


class ManagedBrowsersTest(ExtensionTest):
    INSTALL_INTO_HOME = False

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="korvalin-managed-")
        deb = build_package(cls.scratch)
        package = os.path.join(cls.scratch, "korvalin")
        subprocess.run(["dpkg", "-x", deb, package], check=True)
        cls.package_etc = os.path.join(package, "etc")
        # The rest, laid read-only over the folders the machine has.
        cls.package_usr = os.path.join(cls.scratch, "usr-only")
        shutil.copytree(os.path.join(package, "usr"), os.path.join(cls.package_usr, "usr"),
                        symlinks=True)
        shutil.rmtree(os.path.join(cls.package_usr, FIREFOX_SYSTEM_SCOPE))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def setUp(self):
        super().setUp()
        etc = WritableEtc(self.desktop.make_dir("etc"), [self.package_etc])
        self.addCleanup(etc.remove)
        installed = UnpackedInstall([self.package_usr])
        self.addCleanup(installed.remove)
        self.note(f"laid over /etc (writable) and {', '.join(installed.folders)}")

    def policy(self, *args):
        done = subprocess.run([POLICY_TOOL, *args], capture_output=True, text=True, timeout=30)
        self.note(f"korvalin-browser-policy {' '.join(args)}: {done.stdout.strip()}")
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def extension_workers(self, chromium):
        return sorted(t["url"] for t in chromium.devtools("/json/list")
                      if t.get("type") == "service_worker" and
                      t["url"].startswith("chrome-extension://"))

    def test_chromium_installs_the_crx_by_policy_and_forgets_it_without(self):
        app = self.start_watching(["Korvalin.Chromium"])
        self.policy("on", "chromium")
        with open("/etc/chromium/policies/managed/korvalin.json") as f, \
                open("/usr/share/korvalin/policies/chromium/korvalin.json") as g:
            self.assertEqual(f.read(), g.read())

        chromium = Chromium(self.desktop, FIRST.url, name="chromium-managed", headless=False,
                            flags=CHROMIUM_FLAGS, quiet_flags=POLICY_QUIET_FLAGS,
                            binary=CHROMIUM_WITHOUT_WRAPPER)
        chromium.wait_for_page(FIRST.url, FIRST.title)
        shot = self.assert_window_shows(app, FIRST, "Chromium, policy in force")
        self.note(f"screenshot {shot}")
        # The signed copy, of its own ID.
        self.assertEqual(wait_until(lambda: self.extension_workers(chromium) or None, 20,
                                    what="the extension's worker"),
                         [f"chrome-extension://{CRX_ID}/background.js"])
        self.assertEqual(len(self.hosts()), 1)
        chromium.quit()
        wait_until(lambda: not self.hosts(), 20, what="the host to end")

        # Debian's wrapper, which loads the package's unpacked copy by
        # itself, leaves it out while the policy brings the signed one: one
        # extension, one host for the browser.
        chromium = Chromium(self.desktop, FIRST.url, name="chromium-managed-wrapper",
                            headless=False, flags=CHROMIUM_FLAGS, quiet_flags=POLICY_QUIET_FLAGS,
                            binary=CHROMIUM_WITH_WRAPPER)
        chromium.wait_for_page(FIRST.url, FIRST.title)
        self.assert_window_shows(app, FIRST, "Debian's chromium, policy in force")
        self.assertEqual(wait_until(lambda: self.extension_workers(chromium) or None, 20,
                                    what="the extension's worker"),
                         [f"chrome-extension://{CRX_ID}/background.js"])
        self.assertEqual(len(self.hosts()), 1)
        chromium.quit()
        wait_until(lambda: not self.hosts(), 20, what="the host to end")

        self.policy("off", "chromium")
        self.assertFalse(os.path.exists("/etc/chromium/policies/managed/korvalin.json"))
        chromium = Chromium(self.desktop, FIRST.url, name="chromium-unmanaged", headless=False,
                            flags=CHROMIUM_FLAGS, quiet_flags=POLICY_QUIET_FLAGS,
                            binary=CHROMIUM_WITHOUT_WRAPPER)
        chromium.wait_for_page(FIRST.url, FIRST.title)
        self.assert_window_empty(app, "Chromium, policy taken away")
        self.assert_no_host_for(EMPTY_SECONDS, "Chromium, policy taken away")
        self.assertEqual(self.extension_workers(chromium), [])
        extensions = os.path.join(chromium.profile, "Default", "Extensions")
        installed = os.listdir(extensions) if os.path.isdir(extensions) else []
        self.assertFalse({CRX_ID, CHROMIUM_ID} & set(installed), installed)
        chromium.quit()
        self.assertEqual(app.close(), 0)

    def test_firefox_installs_the_add_on_by_the_merged_policy_and_forgets_it_without(self):
        app = self.start_watching(["Korvalin.Firefox"])
        os.makedirs(os.path.dirname(FIREFOX_POLICIES))
        with open(FIREFOX_POLICIES, "w") as f:
            json.dump(ADMINISTRATORS_POLICIES, f)
        self.policy("on", "firefox")
        with open(FIREFOX_POLICIES) as f:
            merged = json.load(f)["policies"]
        self.assertTrue(merged["DisableFirefoxStudies"])
        self.assertEqual(set(merged["Preferences"]), {"browser.startup.homepage_override.mstone",
                                                      "xpinstall.signatures.required"})

        firefox = Firefox(self.desktop, headless=False, name="firefox-managed",
                          prefs={"dom.security.https_first": False})
        firefox.navigate(FIRST.url)
        shot = self.assert_window_shows(app, FIRST, "Firefox ESR, policy in force")
        self.note(f"screenshot {shot}")
        self.assertEqual(len(self.hosts()), 1)
        firefox.quit()
        wait_until(lambda: not self.hosts(), 20, what="the host to end")

        self.policy("off", "firefox")
        with open(FIREFOX_POLICIES) as f:
            self.assertEqual(json.load(f), ADMINISTRATORS_POLICIES)
        firefox = Firefox(self.desktop, headless=False, name="firefox-unmanaged",
                          prefs={"dom.security.https_first": False})
        firefox.navigate(FIRST.url)
        self.assert_window_empty(app, "Firefox ESR, policy taken away")
        self.assert_no_host_for(EMPTY_SECONDS, "Firefox ESR, policy taken away")
        firefox.quit()
        self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
