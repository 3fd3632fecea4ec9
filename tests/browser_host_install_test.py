#!/usr/bin/env python3
"""cmake --install of the browser host into scratch places: the manifests
land where the browsers read them, name the installed host and the
extension of each family, and the host they name starts as a browser
starts it.

    browser_host_install_test.py CMAKE BUILD_DIR
"""
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time
import unittest

CMAKE, BUILD = sys.argv[1], sys.argv[2]
HOST_NAME = "korvalin.browser_host"
FIREFOX_ID = "page-watch@korvalin.invalid"
# The unpacked folder's ID, which existing installs have, and the CRX's.
CHROMIUM_ORIGINS = ["chrome-extension://mjnnghkcflnidaciebebciknmdcjcjbl/",
                    "chrome-extension://coedinmoocgblnabbnicomnaomghefll/"]
USER_CHROMIUM_DIRS = ["chromium", "google-chrome", "google-chrome-beta", "microsoft-edge",
                      "BraveSoftware/Brave-Browser"]
SYSTEM_FIREFOX_DIR = "usr/lib/mozilla/native-messaging-hosts"
SYSTEM_CHROMIUM_DIRS = [
    "etc/chromium/native-messaging-hosts",
    "etc/opt/chrome/native-messaging-hosts",
    "etc/opt/edge/native-messaging-hosts",
    "etc/opt/brave/native-messaging-hosts",
]


def install(prefix, home, destdir=None, xdg_config=None):
    env = {k: v for k, v in os.environ.items() if k not in ("DESTDIR", "XDG_CONFIG_HOME")}
    env["HOME"] = str(home)
    if destdir:
        env["DESTDIR"] = str(destdir)
    if xdg_config:
        env["XDG_CONFIG_HOME"] = str(xdg_config)
    subprocess.run([CMAKE, "--install", BUILD, "--prefix", str(prefix)], env=env, check=True,
                   stdout=subprocess.DEVNULL)


def files_under(root):
    return sorted(str(p.relative_to(root)) for p in pathlib.Path(root).rglob("*") if p.is_file())


class BrowserHostInstallTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.scratch.name)
        self.home = self.root / "home"
        self.home.mkdir()

    def tearDown(self):
        self.scratch.cleanup()

    def check_manifest(self, path, host, family):
        self.assertTrue(path.is_file(), path)
        manifest = json.loads(path.read_text())
        expected = {"name": HOST_NAME, "path": str(host), "type": "stdio"}
        if family == "firefox":
            expected["allowed_extensions"] = [FIREFOX_ID]
        else:
            expected["allowed_origins"] = CHROMIUM_ORIGINS
        self.assertEqual({k: v for k, v in manifest.items() if k != "description"}, expected)
        self.assertTrue(manifest["description"])

    def check_host_starts(self, host_file, manifest):
        """Started as Firefox starts it, the host offers its DDE name and
        ends when its stdin closes."""
        runtime = self.root / "runtime"
        runtime.mkdir(mode=0o700, exist_ok=True)
        env = dict(os.environ, XDG_RUNTIME_DIR=str(runtime))
        host = subprocess.Popen([str(host_file), str(manifest), FIREFOX_ID],
                                stdin=subprocess.PIPE, env=env)
        names = []
        deadline = time.monotonic() + 10
        while not names and time.monotonic() < deadline:
            names = [p.read_text() for p in (runtime / "dde").glob("*.names")]
            time.sleep(0.02)
        host.stdin.close()
        self.assertEqual(host.wait(10), 0)
        self.assertEqual(names, ["Korvalin.Firefox\n"])

    def test_a_prefix_in_the_home_directory_writes_the_users_places(self):
        for xdg_config in (None, self.root / "config"):
            with self.subTest(xdg_config=xdg_config):
                prefix = self.home / ".local"
                install(prefix, self.home, xdg_config=xdg_config)
                host = prefix / "libexec/korvalin/korvalin-browser-host"
                self.assertTrue(os.access(host, os.X_OK), host)
                firefox = self.home / ".mozilla/native-messaging-hosts" / f"{HOST_NAME}.json"
                self.check_manifest(firefox, host, "firefox")
                config = xdg_config or self.home / ".config"
                for browser in USER_CHROMIUM_DIRS:
                    self.check_manifest(config / browser / "NativeMessagingHosts" / f"{HOST_NAME}.json",
                                        host, "chromium")
                self.assertTrue((prefix / "share/man/man1/korvalin-browser-host.1.gz").is_file())
                self.check_host_starts(host, firefox)

    def test_a_system_prefix_under_destdir_writes_the_systems_places(self):
        for prefix in ("/usr", "/usr/local"):
            with self.subTest(prefix=prefix):
                destdir = self.root / ("stage" + prefix.replace("/", "-"))
                install(prefix, self.home, destdir=destdir)
                host = pathlib.Path(prefix) / "libexec/korvalin/korvalin-browser-host"
                self.assertTrue(os.access(str(destdir) + str(host), os.X_OK))
                self.check_manifest(destdir / SYSTEM_FIREFOX_DIR / f"{HOST_NAME}.json", host, "firefox")
                for place in SYSTEM_CHROMIUM_DIRS:
                    self.check_manifest(destdir / place / f"{HOST_NAME}.json", host, "chromium")
                # Nothing outside DESTDIR, nothing in the home directory.
                self.assertEqual(files_under(self.home), [])

    def test_another_prefix_gets_no_manifests(self):
        destdir = self.root / "stage"
        install("/opt/korvalin", self.home, destdir=destdir)
        written = files_under(destdir)
        self.assertIn("opt/korvalin/libexec/korvalin/korvalin-browser-host", written)
        self.assertEqual([f for f in written if not f.startswith("opt/korvalin/")], [])
        self.assertEqual(files_under(self.home), [])

    def test_the_install_manifest_lists_the_host_manifests(self):
        destdir = self.root / "stage"
        install("/usr", self.home, destdir=destdir)
        listed = (pathlib.Path(BUILD) / "install_manifest.txt").read_text().split("\n")
        for place in [SYSTEM_FIREFOX_DIR] + SYSTEM_CHROMIUM_DIRS:
            self.assertIn(f"{destdir}/{place}/{HOST_NAME}.json", listed)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
