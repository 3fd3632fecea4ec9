"""korvalin-check follows the chain from one of the extension's names to
the browser, with a real Firefox ESR and a real Chromium, link by link: the
browser not running; running, but the host manifest missing where it
looks, naming a host that is not there, or not allowing our extension; the
extension missing from the running profile, or switched off there. Each
outcome is one sentence and what to do; the check changes nothing.

It runs in private network, mount and process namespaces (CMake starts it
through tests/private_net/run.sh and `unshare --pid --mount-proc`), so that
the browsers other people run on this machine are not seen as this user's.

    KORVALIN_CHECK_BIN=... BROWSER_HOST_BIN=... KORVALIN_BUILD_DIR=build /usr/bin/python3 check_chain_test.py
"""

import json
import os
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from chromium import Chromium  # noqa: E402
from desktop_case import DesktopTest  # noqa: E402
from extension_case import BUILD_DIR, CHROMIUM_ID, FIREFOX_ID, HOST_NAME  # noqa: E402
from firefox import Firefox  # noqa: E402
from private_network import in_private_network  # noqa: E402
from waiting import wait_until  # noqa: E402

CHECK = os.path.abspath(os.environ.get("KORVALIN_CHECK_BIN", ""))
HOST = os.path.abspath(os.environ.get("BROWSER_HOST_BIN", ""))
EXTENSION = os.path.join(BUILD_DIR, "extension")


def manifest(path, allowed_key, allowed):
    return {"name": HOST_NAME, "description": "test", "path": path, "type": "stdio",
            allowed_key: [allowed]}


class CheckChainTest(DesktopTest):
    def setUp(self):
        if not in_private_network() or os.getpid() > 100:
            self.skipTest("needs private network and process namespaces (run through CMake)")
        # The check follows the chain through the system's folders too.
        self.hide_installed_korvalin()
        super().setUp()
        self.folder = self.desktop.make_dir("korvalin")
        for name, text in (("Korvalin.txt", "127.0.0.0/8\n"),
                           ("browsers.txt", "Korvalin.Firefox\nKorvalin.Chromium\n")):
            with open(os.path.join(self.folder, name), "w") as f:
                f.write(text)

    def why(self, service):
        """The check's "why" line for `service`, after one run."""
        process = self.desktop.spawn([CHECK], cwd=self.folder, name="korvalin-check",
                                     env={"DISPLAY": None})
        self.assertEqual(process.wait_exit(60), 1)
        output = process.output()
        lines = output.splitlines()
        for i, line in enumerate(lines):
            if line.strip().startswith(f'"{service}"') or f'. "{service}": no server' in line:
                if i + 1 < len(lines) and lines[i + 1].strip().startswith("why: "):
                    print(f"{service}: {lines[i + 1].strip()}", file=sys.stderr)
                    return lines[i + 1].strip()[len("why: "):]
        raise AssertionError(f"no why line for {service}:\n{output}")

    def write_manifest(self, folder, content):
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"{HOST_NAME}.json"), "w") as f:
            json.dump(content, f)

    def test_firefox_link_by_link(self):
        self.assertIn("no Firefox runs for this user: start it", self.why("Korvalin.Firefox"))

        firefox = Firefox(self.desktop, prefs={"xpinstall.signatures.required": False})
        manifests = os.path.join(self.desktop.home, ".mozilla", "native-messaging-hosts")
        self.assertIn("Firefox runs (", self.why("Korvalin.Firefox"))
        self.assertIn(f"but no host manifest {HOST_NAME}.json is where it looks "
                      f"({manifests}/", self.why("Korvalin.Firefox"))

        cases = [
            (manifest("/nowhere/korvalin-browser-host", "allowed_extensions", FIREFOX_ID),
             'the host it names, "/nowhere/korvalin-browser-host", is missing or no program'),
            (manifest(HOST, "allowed_extensions", "someone-else@example.invalid"),
             f"does not allow the extension {FIREFOX_ID} to use the host"),
            (manifest(HOST, "allowed_extensions", FIREFOX_ID),
             f"running profile {firefox.profile} has no extension \"Korvalin page watch\""),
        ]
        for content, says in cases:
            with self.subTest(says=says):
                self.write_manifest(manifests, content)
                self.assertIn(says, self.why("Korvalin.Firefox"))

        # Installed for good, then switched off as about:addons does.
        firefox.install_addon(os.path.join(EXTENSION, "korvalin-page-watch.xpi"), temporary=False)
        firefox.command("Marionette:SetContext", {"value": "chrome"})
        firefox.script("const { AddonManager } = ChromeUtils.importESModule("
                       "'resource://gre/modules/AddonManager.sys.mjs');"
                       f"return AddonManager.getAddonByID('{FIREFOX_ID}').then(a => a.disable())"
                       ".then(() => true)")
        firefox.command("Marionette:SetContext", {"value": "content"})

        def switched_off():
            return "is switched off" in self.why("Korvalin.Firefox") or None
        wait_until(switched_off, 20, interval=1, what="the check to see it switched off")
        self.assertIn("switch it on in about:addons", self.why("Korvalin.Firefox"))
        firefox.quit()

    def test_chromium_without_the_extension(self):
        self.assertIn("no Chromium-family browser (Chromium, Chrome, Edge, Brave) runs",
                      self.why("Korvalin.Chromium"))
        chromium = Chromium(self.desktop, "about:blank")
        self.write_manifest(os.path.join(chromium.profile, "NativeMessagingHosts"),
                            manifest(HOST, "allowed_origins", f"chrome-extension://{CHROMIUM_ID}/"))
        # Chromium writes its preferences a little after it starts.
        wait_until(lambda: os.path.exists(os.path.join(chromium.profile, "Default", "Preferences")),
                   30, what="Chromium's preferences")
        self.assertIn(f"running profile {chromium.profile} has no extension",
                      self.why("Korvalin.Chromium"))
        chromium.quit()

    def test_chromium_extension_switched_off(self):
        """The extension loaded, its host running, then switched off as its
        extensions page does: at once, before Chromium has saved its
        preferences, and once it has."""
        extension = os.path.join(EXTENSION, "chromium")
        chromium = Chromium(self.desktop, "about:blank", flags=[f"--load-extension={extension}"])
        self.write_manifest(os.path.join(chromium.profile, "NativeMessagingHosts"),
                            manifest(HOST, "allowed_origins", f"chrome-extension://{CHROMIUM_ID}/"))
        prefs = [os.path.join(chromium.profile, "Default", name)
                 for name in ("Preferences", "Secure Preferences")]

        def offered():
            return "Korvalin.Chromium" in self.names_offered() or None
        wait_until(offered, 60, interval=0.5, what="the extension's host to offer its name")
        # A profile whose preferences are saved with the extension on, as
        # a person's is.
        def saved_on():
            if not os.path.exists(prefs[0]):
                return None
            with open(prefs[0]) as f:
                ours = json.load(f).get("extensions", {}).get("settings", {}).get(CHROMIUM_ID)
            return ours is not None and not ours.get("disable_reasons") or None
        wait_until(saved_on, 60, interval=0.5, what="Chromium to save the extension on")
        written = {path: os.stat(path).st_mtime_ns for path in prefs if os.path.exists(path)}
        page = chromium.open("chrome://extensions/")
        chromium.wait_for_page("chrome://extensions/", "Extensions")
        switched = time.monotonic()
        chromium.evaluate(page, f"chrome.management.setEnabled('{CHROMIUM_ID}', false)"
                                ".then(() => true)")
        wait_until(lambda: not offered() or None, 20, interval=0.1,
                   what="the host to stop offering its name")
        gone = time.monotonic() - switched
        soon = self.why("Korvalin.Chromium")
        said_at = time.monotonic() - switched

        def saved():
            changed = [p for p in prefs
                       if os.path.exists(p) and os.stat(p).st_mtime_ns != written.get(p)]
            return changed or None
        changed = wait_until(saved, 30, interval=0.1, what="Chromium to save its preferences")
        saved_at = time.monotonic() - switched
        print(f"switched off: the host's name gone after {gone:.1f} s, the check asked at "
              f"{said_at:.1f} s, {', '.join(os.path.basename(p) for p in changed)} written at "
              f"{saved_at:.1f} s", file=sys.stderr)
        for path in prefs:
            if os.path.exists(path):
                with open(path) as f:
                    settings = json.load(f).get("extensions", {}).get("settings", {})
                print(f"{os.path.basename(path)}: {json.dumps(settings.get(CHROMIUM_ID))[:300]}",
                      file=sys.stderr)
        self.assertIn(f"\"Korvalin page watch\" is switched off in Chromium's profile "
                      f"{chromium.profile}/Default", self.why("Korvalin.Chromium"))
        # Before the save the files still say "on": the check says what is
        # true then.
        if said_at < saved_at:
            self.assertIn("if the extension was switched off or removed just now, Chromium has "
                          "not saved that yet (it does within about 10 s)", soon)
        chromium.quit()

    def names_offered(self):
        """The names the user's DDE servers publish now."""
        names = set()
        folder = os.path.join(self.desktop.runtime_dir, "dde")
        for entry in os.listdir(folder) if os.path.isdir(folder) else ():
            if entry.endswith(".names"):
                with open(os.path.join(folder, entry)) as f:
                    names.update(f.read().split("\n"))
        return names


if __name__ == "__main__":
    unittest.main(verbosity=2)
