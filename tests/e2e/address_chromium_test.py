"""Which address the window judges, with a real Chromium in a real window
and the extension loaded unpacked: an https page with the option
untouched, a page on a port, a name Chromium resolves elsewhere than the
system (--host-resolver-rules, as its own DNS over HTTPS may), a server
that sends it on, a name reached over IPv6, and an HTTP proxy inside the
region set in the desktop's proxy settings (GNOME's, which Chromium
follows and the host reads too) and by another extension (a proxy
switcher, which Chromium's proxy setting then names).

    KORVALIN_BIN=build/src/korvalin KORVALIN_BUILD_DIR=build \\
    KORVALIN_CHECK_BIN=build/tools/check/korvalin-check /usr/bin/python3 address_chromium_test.py
"""

import hashlib
import json
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from extension_case import rerun_in_private_network  # noqa: E402

if __name__ == "__main__":
    rerun_in_private_network(__file__)

from address_case import ELSEWHERE, PROXY_ADDRESS, PROXY_PORT, AddressTest  # noqa: E402
from extension_browsers import ChromiumMoves  # noqa: E402
from waiting import wait_until  # noqa: E402

# The desktop the browser and its host run on: GNOME's proxy settings,
# kept by GSettings in a file of the desktop's home.
GNOME = {"XDG_CURRENT_DESKTOP": "GNOME", "GSETTINGS_BACKEND": "keyfile"}
BY_THE_DESKTOP = "the browser follows the system's proxy settings, and the desktop's proxy " \
                 "setting (org.gnome.system.proxy mode) is 'manual'"
BY_AN_EXTENSION = "the browser's proxy setting is \"fixed_servers\", so the address it gives " \
                  "may be a proxy's"

SWITCH_MANIFEST = {"manifest_version": 3, "name": "Proxy switch", "version": "1",
                   "permissions": ["proxy"]}
SWITCH_ON = ("chrome.proxy.settings.set({scope: 'regular', value: {mode: 'fixed_servers', "
             f"rules: {{singleProxy: {{scheme: 'http', host: '{PROXY_ADDRESS}', "
             f"port: {PROXY_PORT}}}}}}}}}).then(() => 'on')")
SWITCH_OFF = "chrome.proxy.settings.clear({scope: 'regular'}).then(() => 'off')"


def unpacked_id(folder):
    """Chromium's id for an unpacked extension without a key: from its
    folder's path, as the first 32 hex digits of a SHA-256 written a-p."""
    digest = hashlib.sha256(os.path.realpath(folder).encode()).hexdigest()[:32]
    return "".join(chr(ord("a") + int(digit, 16)) for digit in digest)


class ChromiumAddressTest(AddressTest):
    SERVICE = "Korvalin.Chromium"

    def gsettings(self, key, value, schema="org.gnome.system.proxy"):
        subprocess.run(["gsettings", "set", schema, key, value], env=self.desktop.env, check=True,
                       capture_output=True, timeout=30)

    def proxy_switch(self):
        """Another extension that sets Chromium's proxy, as proxy switchers do."""
        folder = self.desktop.make_dir("proxy-switch")
        with open(os.path.join(folder, "manifest.json"), "w") as f:
            json.dump(SWITCH_MANIFEST, f)
        with open(os.path.join(folder, "switch.html"), "w") as f:
            f.write("<!doctype html><title>Proxy switch</title>")
        return folder

    def switch(self, browser, folder, script):
        page = browser.chromium.open(f"chrome-extension://{unpacked_id(folder)}/switch.html")
        wait_until(lambda: browser.chromium.evaluate(page, "document.readyState") == "complete",
                   10, what="the proxy switch's page")
        browser.chromium.evaluate(page, script)
        browser.chromium.devtools(f"/json/close/{page}")

    def test_the_window_judges_the_server_chromium_reached(self):
        app = self.start_watching()
        self.desktop.env.update(GNOME)
        self.gsettings("mode", "'none'")
        for scheme in ("http", "https"):
            self.gsettings("host", f"'{PROXY_ADDRESS}'", f"org.gnome.system.proxy.{scheme}")
            self.gsettings("port", str(PROXY_PORT), f"org.gnome.system.proxy.{scheme}")
        switch = self.proxy_switch()
        browser = ChromiumMoves(
            self.desktop, self.installed, headless=False, direct=False,
            more_extensions=[switch],
            flags=[f"--host-resolver-rules=MAP {ELSEWHERE.name} {ELSEWHERE.address}"])
        self.note("Chromium up with the extension, following GNOME's proxy settings")
        self.check_https_untouched(app, browser)
        self.check_port(app, browser)
        self.check_resolved_elsewhere(app, browser, "a name Chromium resolves itself")
        self.check_detour(app, browser)
        self.check_ipv6(app, browser)

        self.gsettings("mode", "'manual'")
        self.check_through_proxy(app, browser, "a proxy in the desktop's settings",
                                 BY_THE_DESKTOP)
        self.gsettings("mode", "'none'")
        self.check_direct_again(app, browser, "the desktop's proxy off")

        self.switch(browser, switch, SWITCH_ON)
        self.check_through_proxy(app, browser, "a proxy set by another extension",
                                 BY_AN_EXTENSION)
        self.switch(browser, switch, SWITCH_OFF)
        self.check_direct_again(app, browser, "the other extension's proxy off")
        self.check_browser_ends(app, browser)


if __name__ == "__main__":
    unittest.main(verbosity=2)
