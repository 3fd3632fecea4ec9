"""Which address the window judges, with a real Firefox (headless) and the
extension installed as a temporary add-on: an https page with the option
untouched, a page on a port, a name Firefox resolves elsewhere than the
system (network.dns.forceResolve, as its own DNS over HTTPS may), a server
that sends it on, a name reached over IPv6, and an HTTP proxy inside the
region set in Firefox's connection settings by hand and by a setup script.

    KORVALIN_BIN=build/src/korvalin KORVALIN_BUILD_DIR=build \\
    KORVALIN_CHECK_BIN=build/tools/check/korvalin-check /usr/bin/python3 address_firefox_test.py
"""

import os
import sys
import unittest
from urllib.parse import quote

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from extension_case import rerun_in_private_network  # noqa: E402

if __name__ == "__main__":
    rerun_in_private_network(__file__)

from address_case import ELSEWHERE, PROXY_ADDRESS, PROXY_PORT, AddressTest  # noqa: E402
from extension_browsers import FirefoxMoves  # noqa: E402

THROUGH_A_PROXY = "the browser fetched the page through a proxy (http); the address it gives is " \
                  "the proxy's"
PROXY_BY_HAND = {
    "network.proxy.type": 1,
    "network.proxy.http": PROXY_ADDRESS, "network.proxy.http_port": PROXY_PORT,
    "network.proxy.ssl": PROXY_ADDRESS, "network.proxy.ssl_port": PROXY_PORT,
}
PROXY_SCRIPT = {
    "network.proxy.type": 2,
    "network.proxy.autoconfig_url": "data:application/x-ns-proxy-autoconfig," + quote(
        f"function FindProxyForURL(url, host) {{ return 'PROXY {PROXY_ADDRESS}:{PROXY_PORT}'; }}"),
}
NO_PROXY = {"network.proxy.type": 0}


class FirefoxAddressTest(AddressTest):
    SERVICE = "Korvalin.Firefox"

    def test_the_window_judges_the_server_firefox_reached(self):
        app = self.start_watching()
        browser = FirefoxMoves(self.desktop, self.installed)
        self.note("Firefox up with the extension")
        self.check_https_untouched(app, browser)
        self.check_port(app, browser)
        browser.set_prefs({"network.dns.forceResolve": ELSEWHERE.address})
        self.check_resolved_elsewhere(app, browser, "a name Firefox resolves itself")
        browser.set_prefs({"network.dns.forceResolve": ""})
        self.check_detour(app, browser)
        self.check_ipv6(app, browser)
        for way, prefs in (("a proxy set by hand", PROXY_BY_HAND),
                           ("a proxy from a setup script", PROXY_SCRIPT)):
            browser.set_prefs(prefs)
            self.check_through_proxy(app, browser, way, THROUGH_A_PROXY)
        browser.set_prefs({**NO_PROXY, "network.dns.forceResolve": ELSEWHERE.address})
        self.check_direct_again(app, browser, "no proxy")
        self.check_browser_ends(app, browser)


if __name__ == "__main__":
    unittest.main(verbosity=2)
