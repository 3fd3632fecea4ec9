"""What the address tests share, whichever the browser: the pages of the
test network, the region, korvalin-check run as a person runs it, and the
cases, each a page the person opens and what the window and korvalin-check
then say:

- an https page, the extension's option untouched;
- a page on a port;
- a name the browser resolves elsewhere than the system does: the window
  shows the browser's address, korvalin-check both verdicts;
- a server inside the region that sends the browser to one outside;
- a name with an IPv6 address beside its IPv4 one, which the browser
  reaches over IPv6: the window judges the IPv4 address;
- a proxy inside the region, set as a person sets one: the window never
  shows the proxy's address.

One browser start serves every case. KORVALIN_E2E_DOC_DIR=DIR also saves
korvalin-check's reports there, as DIR/address-check-N.txt.
"""

import os
import time

from address_network import IPV6_ADDRESS, Proxy, Redirect, WebServers, add_namespace_addresses
from address_network import Page as Served
from extension_case import DOC_DIR, FOLLOW_TIMEOUT, SECOND, SECURE, ExtensionTest, Page
from korvalin import INSIDE, OUTSIDE
from waiting import WaitTimeout

CHECK = os.path.abspath(os.environ.get("KORVALIN_CHECK_BIN", ""))

ON_A_PORT = Page("127.0.0.11", "erste.pages.korvalin.test:8080", "/acht.html", "Acht", True)
# tests/private_net/hosts gives 127.0.0.15 (outside); the browser is told
# 127.0.0.14 (inside).
ELSEWHERE = Page("127.0.0.14", "anders.pages.korvalin.test", "/anders.html", "Anders", True)
ELSEWHERE_BY_SYSTEM = "127.0.0.15"
# Inside, and sends the browser to the second page, outside.
DETOUR = Page("127.0.0.17", "umweg.pages.korvalin.test", "/umweg.html", "Umweg", True)
# 127.0.0.16 and an IPv6 address.
DUAL = Page("127.0.0.16", "doppel.pages.korvalin.test", "/doppel.html", "Doppel", True)
# Outside, reached through the proxy inside the region.
FAR = Page("127.0.0.19", "fern.pages.korvalin.test", "/fern.html", "Fern", False)
PROXY_ADDRESS, PROXY_PORT = "127.0.0.30", 3128

INSIDE_ADDRESSES = ("127.0.0.11", "127.0.0.13", ELSEWHERE.address, DETOUR.address,
                    DUAL.address, PROXY_ADDRESS)
ADDRESS_RANGES = "".join(f"{address}/32\n" for address in INSIDE_ADDRESSES)


class AddressTest(ExtensionTest):
    """The extension's test setting with the test network of the address
    cases beside it. A subclass sets SERVICE and drives its browser through
    the moves of extension_browsers."""

    def setUp(self):
        super().setUp()
        if not os.access(CHECK, os.X_OK):
            self.skipTest("set KORVALIN_CHECK_BIN")
        add_namespace_addresses()
        self.servers = WebServers({
            ("127.0.0.11", 8080): {ON_A_PORT.path: Served(ON_A_PORT.title, ON_A_PORT.url)},
            (ELSEWHERE.address, 80): {ELSEWHERE.path: Served(ELSEWHERE.title, ELSEWHERE.address)},
            (ELSEWHERE_BY_SYSTEM, 80): {ELSEWHERE.path: Served(ELSEWHERE.title,
                                                               ELSEWHERE_BY_SYSTEM)},
            (DETOUR.address, 80): {DETOUR.path: Redirect(SECOND.url)},
            (DUAL.address, 80): {DUAL.path: Served(DUAL.title, DUAL.address)},
            (IPV6_ADDRESS, 80): {DUAL.path: Served(DUAL.title, IPV6_ADDRESS)},
            (FAR.address, 80): {"*": Served(FAR.title, FAR.address)},
        })
        self.addCleanup(self.servers.close)
        self.proxy = Proxy(PROXY_ADDRESS, PROXY_PORT)
        self.addCleanup(self.proxy.close)
        self.proxied_pages = 0

    def start_watching(self, services=None):
        browsers = f"; the browser extension's native host\n{self.SERVICE}\n"
        self.app = self.start_korvalin({"Korvalin.txt": ADDRESS_RANGES, "browsers.txt": browsers})
        self.app.status_window()
        return self.app

    def check(self):
        """korvalin-check's report, run as a person runs it in Korvalin's
        folder, with no display of its own."""
        process = self.desktop.spawn([CHECK], cwd=self.app.workdir, name="korvalin-check",
                                     env={"DISPLAY": None})
        self.assertEqual(process.wait_exit(60), 0, process.output())
        if DOC_DIR:
            self.reports = getattr(self, "reports", 0) + 1
            os.makedirs(DOC_DIR, exist_ok=True)
            with open(os.path.join(DOC_DIR, f"address-check-{self.reports}.txt"), "w") as f:
                f.write(process.output())
        return process.output()

    def assert_check_says(self, what, *pieces):
        output = self.check()
        for piece in pieces:
            self.assertIn(piece, output, f"{what}: korvalin-check says\n{output}")
        self.note(f"{what}: korvalin-check says so")

    # -- the cases ------------------------------------------------------------

    def check_https_untouched(self, app, browser):
        browser.open_tab(SECURE.url)
        self.assert_window_shows(app, SECURE, "an https page, the option untouched")

    def check_port(self, app, browser):
        browser.open_tab(ON_A_PORT.url)
        self.assert_window_shows(app, ON_A_PORT, "a page on port 8080")

    def check_resolved_elsewhere(self, app, browser, what):
        browser.open_tab(ELSEWHERE.url)
        self.assert_window_shows(app, ELSEWHERE, f"{what}: the browser's address")
        name = f'"{ELSEWHERE.name}"'
        self.assert_check_says(
            what, f"the browser's own connection to {name}: the browser reached the server at "
            f"{ELSEWHERE.address} itself, over IPv4",
            f"Korvalin's own lookup of {name}: {ELSEWHERE_BY_SYSTEM}  {OUTSIDE}",
            f"the two verdicts differ: the window shows the one for the browser's address, "
            f"{ELSEWHERE.address}  {INSIDE}")

    def check_detour(self, app, browser):
        browser.open_tab(DETOUR.url, loaded=SECOND.url)
        self.assert_window_shows(app, SECOND, "sent on from a server inside to one outside")

    def check_ipv6(self, app, browser):
        browser.open_tab(DUAL.url)
        self.assert_window_shows(app, DUAL, "reached over IPv6: the name's IPv4 address")
        self.assert_check_says(
            "over IPv6", f'Korvalin\'s own lookup of "{DUAL.name}", not the browser\'s connection: '
            f"the browser reached the server over IPv6 ({IPV6_ADDRESS}); the region holds IPv4 "
            "blocks only")

    def check_through_proxy(self, app, browser, way, why):
        """Pages opened through the proxy (set `way`), until one went through
        it: the window shows each page's own server by Korvalin's lookup,
        never the proxy, and korvalin-check says why."""
        carried = len(self.proxy.carried)
        deadline = time.monotonic() + FOLLOW_TIMEOUT
        while len(self.proxy.carried) == carried:
            # The browser may take a moment to follow a setting changed
            # outside it (the desktop's).
            self.assertLess(time.monotonic(), deadline, f"{way}: nothing went through the proxy")
            self.proxied_pages += 1
            browser.open_tab(f"{FAR.url}?{self.proxied_pages}")
            self.assert_never_shows_proxy(app, way)
        self.note(f"{way}: the page came through the proxy")
        self.assert_window_shows(app, FAR, f"{way}: the page's own server")
        self.assert_never_shows_proxy(app, way, seconds=1.0)
        self.assert_check_says(way, f'Korvalin\'s own lookup of "{FAR.name}", not the browser\'s '
                                    f"connection: {why}")

    def assert_never_shows_proxy(self, app, way, seconds=2.0):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.assertNotEqual(app.label_texts()[0], PROXY_ADDRESS,
                                f"{way}: the window shows the proxy's address")
            time.sleep(0.1)

    def check_direct_again(self, app, browser, what):
        """With no proxy any more, the browser's own address counts again
        (the browser may take a moment to follow the setting)."""
        deadline = time.monotonic() + FOLLOW_TIMEOUT
        while True:
            self.proxied_pages += 1
            browser.open_tab(f"{ELSEWHERE.url}?{self.proxied_pages}")
            try:
                app.wait_label_texts((ELSEWHERE.address, ELSEWHERE.verdict), 3.0)
                break
            except WaitTimeout:
                self.assertLess(time.monotonic(), deadline, f"{what}: never the browser's address")
        self.note(f"{what}: the browser's address again")
