"""The Debian package connects Debian's own browsers with no click: built
with CPack, unpacked with `dpkg -x` and laid over the system's folders in a
private mount namespace (unpacked_install.py), beside another package's
Chromium extension and what else may lie in Chromium's folder of
extensions (a regular file, folders whose names hold a blank, a comma or a
line end, which no flag of the wrapper can pass). Debian's firefox-esr, in
a new profile, and /usr/bin/chromium (the wrapper, which reads
/etc/chromium.d), in a new profile, start with no extension flag and
nothing put into the profile; each starts the package's host and the
window shows the page in front, and Chromium loads the other package's
extension too, and opens no page for any of those names. Then the package
is removed, its configuration files staying as `apt remove` leaves them:
the browsers start no host and the window stays empty, while the other
extension still loads. A Korvalin installed on the machine is hidden
first, so that only the package under test is seen.

    KORVALIN_BIN=build/src/korvalin KORVALIN_BUILD_DIR=build /usr/bin/python3 package_browsers_test.py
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

from chromium import Chromium  # noqa: E402
from extension_browsers import WINDOW_FLAGS  # noqa: E402
from extension_case import BUILD_DIR, EMPTY_SECONDS, FIRST, ExtensionTest  # noqa: E402
from firefox import Firefox  # noqa: E402
from unpacked_install import UnpackedInstall  # noqa: E402
from waiting import wait_until  # noqa: E402

CPACK = os.environ.get("KORVALIN_CPACK", "cpack")

# Another package's extension in Chromium's folder, as Debian's
# webext-*-chromium packages put theirs there. With its short name Debian's
# list of the two folders fits on one line of `ls -m`, and so holds the
# blank that splits it.
OTHER_FOLDER = "/usr/share/chromium/extensions/other"
OTHER_MANIFEST = {"manifest_version": 3, "name": "Another package's extension",
                  "version": "1", "background": {"service_worker": "other.js"}}
# Beside them: a regular file, which Debian's list passes too, and folders
# whose paths the wrapper's unquoted flags cannot pass, each a whole
# extension of its own (its worker named after it).
STRAY_FILE = "/usr/share/chromium/extensions/README"
UNPASSABLE = {"with blank": "blank.js", "with,comma": "comma.js", "with\nline end": "line.js"}

# Without a profile's preferences Chromium shows the https-first interstitial
# on a plain http page; this is the browser's own flag, not the extension's.
CHROMIUM_FLAGS = ["--disable-features=HttpsUpgrades", *WINDOW_FLAGS]


def build_package(out):
    """The .deb of the build, made in `out`; gives its path."""
    subprocess.run([CPACK, "-G", "DEB", "-B", out, "--config",
                    os.path.join(BUILD_DIR, "CPackConfig.cmake")],
                   check=True, stdout=subprocess.DEVNULL)
    debs = [name for name in os.listdir(out) if name.endswith(".deb")]
    if len(debs) != 1:
        raise AssertionError(f"CPack made {debs} in {out}")
    return os.path.join(out, debs[0])


class PackagedBrowsersTest(ExtensionTest):
    INSTALL_INTO_HOME = False

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="korvalin-packaged-")
        deb = build_package(cls.scratch)
        cls.package = os.path.join(cls.scratch, "korvalin")
        subprocess.run(["dpkg", "-x", deb, cls.package], check=True)
        # What `apt remove` leaves: the configuration files alone.
        control = os.path.join(cls.scratch, "control")
        subprocess.run(["dpkg-deb", "--control", deb, control], check=True)
        cls.conffiles = os.path.join(cls.scratch, "conffiles")
        with open(os.path.join(control, "conffiles")) as f:
            for name in f.read().split():
                kept = os.path.join(cls.conffiles, name.lstrip("/"))
                os.makedirs(os.path.dirname(kept), exist_ok=True)
                shutil.copy(os.path.join(cls.package, name.lstrip("/")), kept)
        cls.other = os.path.join(cls.scratch, "other")
        folder = os.path.join(cls.other, OTHER_FOLDER.lstrip("/"))
        os.makedirs(folder)
        with open(os.path.join(folder, "manifest.json"), "w") as f:
            json.dump(OTHER_MANIFEST, f)
        with open(os.path.join(folder, "other.js"), "w") as f:
            f.write("// Does nothing: its worker running shows that it loaded.\n")
        with open(os.path.join(cls.other, STRAY_FILE.lstrip("/")), "w") as f:
            f.write("Not an extension.\n")
        extensions = os.path.dirname(folder)
        for name, worker in UNPASSABLE.items():
            folder = os.path.join(extensions, name)
            os.makedirs(folder)
            with open(os.path.join(folder, "manifest.json"), "w") as f:
                json.dump(dict(OTHER_MANIFEST, background={"service_worker": worker}), f)
            with open(os.path.join(folder, worker), "w") as f:
                f.write("// Left out: the wrapper cannot pass its path.\n")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def install(self, roots):
        installed = UnpackedInstall(roots)
        self.addCleanup(installed.remove)
        self.note(f"laid over {', '.join(installed.folders)}")
        return installed

    def start_firefox(self, name):
        # A new profile, with no add-on installed into it.
        firefox = Firefox(self.desktop, headless=False, name=name,
                          prefs={"dom.security.https_first": False})
        firefox.navigate(FIRST.url)
        return firefox

    def start_chromium(self, name):
        chromium = Chromium(self.desktop, FIRST.url, name=name, headless=False,
                            flags=CHROMIUM_FLAGS)
        chromium.wait_for_page(FIRST.url, FIRST.title)
        return chromium

    def assert_workers(self, chromium, expected, what):
        """The service workers of the extensions `expected` (their files)
        run, and no page was opened for a folder's path."""
        def workers():
            found = {t["url"].split("/")[-1] for t in chromium.devtools("/json/list")
                     if t.get("type") == "service_worker"}
            return found if found >= set(expected) else None
        try:
            wait_until(workers, 20, what=f"the extensions' workers {sorted(expected)}")
        finally:
            targets = [(t.get("type"), t["url"]) for t in chromium.devtools("/json/list")]
            self.note(f"{what}: targets {targets}")
        pages = [p["url"] for p in chromium.pages()]
        self.assertFalse([url for url in pages if "extensions" in url], pages)

    def quit_browser(self, browser):
        browser.quit()
        wait_until(lambda: not self.hosts(), 20, what="the host to end")

    def test_debians_browsers_connect_by_themselves_until_removed(self):
        app = self.start_watching(["Korvalin.Firefox", "Korvalin.Chromium"])
        installed = self.install([self.package, self.other])

        firefox = self.start_firefox("firefox")
        self.assert_window_shows(app, FIRST, "Firefox ESR, package installed")
        self.assertEqual(len(self.hosts()), 1)
        self.quit_browser(firefox)

        chromium = self.start_chromium("chromium")
        self.assert_window_shows(app, FIRST, "Chromium, package installed")
        self.assertEqual(len(self.hosts()), 1)
        self.assert_workers(chromium, {"background.js", "other.js"}, "Chromium, installed")
        self.quit_browser(chromium)

        installed.remove()  # the package's folders go
        self.install([self.conffiles, self.other])
        self.note("package removed, its configuration files left")
        firefox = self.start_firefox("firefox-removed")
        self.assert_window_empty(app, "Firefox ESR, package removed")
        self.assert_no_host_for(EMPTY_SECONDS, "Firefox ESR, package removed")
        firefox.quit()
        chromium = self.start_chromium("chromium-removed")
        self.assert_workers(chromium, {"other.js"}, "Chromium, removed")
        self.assert_window_empty(app, "Chromium, package removed")
        self.assert_no_host_for(EMPTY_SECONDS, "Chromium, package removed")
        chromium.quit()
        self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
