"""What the extension's end-to-end tests share, whichever the browser: the
pages and the region, the native host's manifest, and the checks of what
the window shows as a person moves between tabs and windows.

A test drives its browser through a small set of moves (open a tab, bring a
tab to the front, open a window, bring a window to the front, turn the
option on, quit), so that one list of steps serves both families.

The tests run in a private network namespace with loopback alone (they
re-run themselves through tests/private_net/run.sh when started outside
one), with the names of the pages from its hosts file.
"""

import json
import os
import socket
import sys
import time

from desktop import MARKER
from desktop_case import DesktopTest
from korvalin import INSIDE, OUTSIDE
from pages import PageServers, self_signed_tls
from processes import programs_marked
from waiting import wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
PRIVATE_NET = os.path.join(os.path.dirname(HERE), "private_net", "run.sh")

HOST = os.path.abspath(os.environ.get("KORVALIN_BROWSER_HOST_BIN", ""))
HOST_PROGRAM = os.path.basename(HOST)
EXTENSION_DIR = os.path.abspath(os.environ.get("KORVALIN_EXTENSION_DIR", ""))
DOC_DIR = os.environ.get("KORVALIN_E2E_DOC_DIR")

HOST_NAME = "korvalin.browser_host"
FIREFOX_ID = "page-watch@korvalin.invalid"
CHROMIUM_ID = "mjnnghkcflnidaciebebciknmdcjcjbl"


class Page:
    def __init__(self, address, name, path, title, inside, scheme="http"):
        self.address, self.name, self.path, self.title = address, name, path, title
        self.verdict = INSIDE if inside else OUTSIDE
        self.url = f"{scheme}://{name}{path}"


# The names resolve from tests/private_net/hosts. Only the first page's and
# the secure page's servers lie in the region, so the window tells the
# pages apart by address and verdict alike.
FIRST = Page("127.0.0.11", "erste.pages.korvalin.test", "/erste.html", "Erste Seite", True)
SECOND = Page("127.0.0.12", "zweite.pages.korvalin.test", "/zweite.html", "Zweite Seite", False)
SECURE = Page("127.0.0.13", "sichere.pages.korvalin.test", "/sichere.html", "Sichere Seite",
              True, scheme="https")
RANGES = "".join(f"{p.address}/32\n" for p in (FIRST, SECOND, SECURE) if p.verdict == INSIDE)

# Korvalin asks once a second; the first answer may take a tick or two more
# while the browser loads the page and starts the host.
FOLLOW_TIMEOUT = 20.0
# How long "stays empty" is watched: several ticks.
EMPTY_SECONDS = 3.0


def in_private_network():
    return [name for _, name in socket.if_nameindex()] == ["lo"]


def rerun_in_private_network(script):
    """Starts `script` again inside the private namespace, unless it is in one."""
    if not in_private_network():
        os.execv(PRIVATE_NET, [PRIVATE_NET, sys.executable, os.path.abspath(script),
                               *sys.argv[1:]])


def host_manifest(path, **allowed):
    """The native messaging host manifest that names the host program;
    `allowed` is allowed_extensions (Firefox) or allowed_origins (Chromium)."""
    return {"name": HOST_NAME, "description": "Korvalin's browser host",
            "path": HOST, "type": "stdio", **allowed}


def write_host_manifest(directory, **allowed):
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, f"{HOST_NAME}.json"), "w") as f:
        json.dump(host_manifest(HOST, **allowed), f, indent=2)


class ExtensionTest(DesktopTest):
    """A desktop with the pages served, the checks of what the window shows,
    and the steps that both families go through. A subclass sets `SERVICE`
    (the name the host offers for its family)."""

    SERVICE = None

    def setUp(self):
        if not in_private_network():
            self.skipTest("needs a private network namespace (run through private_net/run.sh)")
        for what, path in (("host", HOST), ("extension folder", EXTENSION_DIR)):
            if not os.path.exists(path) or path == os.path.abspath(""):
                raise AssertionError(f"no {what} at {path!r}; set KORVALIN_BROWSER_HOST_BIN "
                                     f"and KORVALIN_EXTENSION_DIR")
        super().setUp()
        self.pages = PageServers({(p.address, p.path): p.title for p in (FIRST, SECOND)},
                                 names={p.address: p.name for p in (FIRST, SECOND)})
        self.addCleanup(self.pages.close)
        self.secure_pages = PageServers({(SECURE.address, SECURE.path): SECURE.title},
                                        tls=self_signed_tls(self.desktop, SECURE.name),
                                        names={SECURE.address: SECURE.name})
        self.addCleanup(self.secure_pages.close)
        self.started = time.monotonic()
        self.timings = []

    def note(self, what):
        self.timings.append((what, time.monotonic() - self.started))

    def tearDown(self):
        for what, seconds in self.timings:
            print(f"  {seconds:6.2f} s  {what}", file=sys.stderr)

    def start_watching(self):
        """Korvalin with the region and the one line naming the host's service."""
        browsers = f"; the browser extension's native host\n{self.SERVICE}\n"
        app = self.start_korvalin({"Korvalin.txt": RANGES, "browsers.txt": browsers})
        app.status_window()
        return app

    # -- what the window shows ----------------------------------------------

    def assert_window_shows(self, app, page, name):
        """Waits until the window shows `page`'s server and its verdict, and
        checks that the verdict is drawn in its colour; gives the screenshot."""
        verdict = page.verdict
        app.wait_label_texts((page.address, verdict), FOLLOW_TIMEOUT)
        shot = self.desktop.screen.shot(name)
        green, red = app.verdict_pixels(shot)
        ours, other = (green, red) if verdict == INSIDE else (red, green)
        self.assertGreater(ours, 20, f"{verdict} not drawn in its colour in {shot.path}")
        self.assertEqual(other, 0, f"the other verdict's colour is drawn in {shot.path}")
        self.note(f"{name}: the window shows {page.address} {verdict}")
        return shot

    def assert_window_empty(self, app, what):
        """Waits until both labels are empty and sees that they stay so."""
        app.wait_label_texts(("", ""), FOLLOW_TIMEOUT)
        deadline = time.monotonic() + EMPTY_SECONDS
        while time.monotonic() < deadline:
            self.assertEqual(app.label_texts(), ("", ""), f"{what}: the labels filled again")
            time.sleep(0.25)
        self.note(f"{what}: both labels empty")

    def hosts(self):
        """(pid, parent pid) of the native hosts running on the desktop."""
        return programs_marked(MARKER, self.desktop.dir, HOST_PROGRAM)

    # -- the steps both families go through --------------------------------

    def check_tabs(self, app, browser):
        """The first page, then a second tab, then the first tab again."""
        first = browser.current_tab()
        self.assert_window_shows(app, FIRST, "first page")
        self.assertEqual(len(self.hosts()), 1, "not one host for the browser")
        second = browser.open_tab(SECOND.url)
        self.assert_window_shows(app, SECOND, "a second tab")
        browser.show_tab(first)
        self.assert_window_shows(app, FIRST, "the first tab again")
        return first, second

    def check_https_option(self, app, browser):
        """An https page: nothing with the option off (the default), its
        server's verdict once the option is turned on, nothing again off."""
        secure = browser.open_tab(SECURE.url)
        self.assert_window_empty(app, "an https page, option off")
        browser.set_https_option(True, back_to=secure)
        self.assert_window_shows(app, SECURE, "the https page, option on")
        browser.set_https_option(False, back_to=secure)
        self.assert_window_empty(app, "the https page, option off again")
        return secure

    def check_two_windows(self, app, browser, first_window):
        """A second window in front, then the first brought forward again
        without switching any tab, then the second once more."""
        second_window = browser.open_window(SECOND.url)
        browser.focus_window(second_window)
        self.assert_window_shows(app, SECOND, "a second window in front")
        browser.focus_window(first_window)
        self.assert_window_shows(app, FIRST, "the first window in front again")
        browser.focus_window(second_window)
        self.assert_window_shows(app, SECOND, "the second window in front again")
        return second_window

    def check_browser_ends(self, app, browser):
        """The browser quits: both labels empty, the host gone, no error box."""
        running = self.hosts()
        self.assertEqual(len(running), 1, running)
        browser.quit()
        self.note("the browser quit")
        wait_until(lambda: not self.hosts(), FOLLOW_TIMEOUT, what="the host to end")
        self.note("the host ended")
        self.assert_window_empty(app, "the browser ended")
        app.assert_no_error_box_for(1.0)
        self.assertEqual(app.close(), 0)
        self.assertEqual(app.process.errors(), "")
