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

import os
import subprocess
import time

from desktop import MARKER
from desktop_case import DesktopTest
from korvalin import INSIDE, OUTSIDE
from pages import PageServers, self_signed_tls
from private_network import in_private_network, rerun_in_private_network  # noqa: F401
from processes import programs_marked
from waiting import wait_until

HERE = os.path.dirname(os.path.abspath(__file__))

_REPO = os.path.dirname(os.path.dirname(HERE))
BUILD_DIR = os.path.abspath(os.environ.get("KORVALIN_BUILD_DIR", os.path.join(_REPO, "build")))
CMAKE = os.environ.get("KORVALIN_CMAKE", "cmake")
HOST_PROGRAM = "korvalin-browser-host"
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

# Pages of the outside server that make their own address or title what the
# host cannot take as it is: past any cap on a message to the host (the
# browsers set none), or not well formed. Each must still get its red
# verdict, from the same host.
HOSTILE = (
    (Page(SECOND.address, SECOND.name, "/lange-adresse.html", "Lange Adresse", False),
     'location.hash = "a".repeat(1200000);'),
    (Page(SECOND.address, SECOND.name, "/langer-titel.html", "Langer Titel", False),
     'document.title = "b".repeat(1200000);'),
    (Page(SECOND.address, SECOND.name, "/einsames-surrogat.html", "Einsames Surrogat", False),
     'document.title = "x\\ud800y";'),
)

# Korvalin asks once a second; the first answer may take a tick or two more
# while the browser loads the page and starts the host.
FOLLOW_TIMEOUT = 20.0
# How long "stays empty" is watched: several ticks.
EMPTY_SECONDS = 3.0
# How long a hostile page's verdict is watched: the browser can take some
# seconds to hand over an address or title of a megabyte.
HOSTILE_SECONDS = 8.0


class Installed:
    """The build installed for the desktop's person, as `cmake --install
    build --prefix ~/.local` does: the host in libexec, its manifests in the
    browsers' places in the home directory, the extension in share."""

    def __init__(self, desktop):
        self.prefix = desktop.path("home", ".local")
        result = subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", self.prefix],
                                env=desktop.env, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=120)
        if result.returncode != 0:
            raise AssertionError(f"cmake --install {BUILD_DIR} failed (is all of it built?): "
                                 f"{result.stdout.decode()[-1000:]}{result.stderr.decode()}")
        extension = os.path.join(self.prefix, "share", "korvalin", "extension")
        self.xpi = os.path.join(extension, "korvalin-page-watch.xpi")
        self.chromium_folder = os.path.join(extension, "chromium")
        # Chromium's default profile, the one a person's Chromium uses.
        self.chromium_profile = os.path.join(desktop.env["XDG_CONFIG_HOME"], "chromium")
        manifests = {
            "Firefox": os.path.join(desktop.home, ".mozilla", "native-messaging-hosts"),
            "Chromium": os.path.join(self.chromium_profile, "NativeMessagingHosts")}
        for browser, directory in manifests.items():
            if not os.path.isfile(os.path.join(directory, f"{HOST_NAME}.json")):
                raise AssertionError(f"the install wrote no host manifest for {browser} "
                                     f"into {directory}")


class ExtensionTest(DesktopTest):
    """A desktop with the pages served, the checks of what the window shows,
    and the steps that both families go through. A subclass sets `SERVICE`
    (the name the host offers for its family)."""

    SERVICE = None
    # False for a test that puts the extension where the browsers find it
    # by other means than the install into the home directory.
    INSTALL_INTO_HOME = True

    def setUp(self):
        if not in_private_network():
            self.skipTest("needs a private network namespace (run through private_net/run.sh)")
        # The browsers look at the system's folders for extensions and hosts.
        self.hide_installed_korvalin()
        super().setUp()
        self.installed = Installed(self.desktop) if self.INSTALL_INTO_HOME else None
        pages = {(p.address, p.path): p.title for p in (FIRST, SECOND)}
        pages.update({(p.address, p.path): (p.title, script) for p, script in HOSTILE})
        self.pages = PageServers(pages, names={p.address: p.name for p in (FIRST, SECOND)})
        self.addCleanup(self.pages.close)
        self.secure_pages = PageServers({(SECURE.address, SECURE.path): SECURE.title},
                                        tls=self_signed_tls(self.desktop, SECURE.name),
                                        names={SECURE.address: SECURE.name})
        self.addCleanup(self.secure_pages.close)

    def start_watching(self, services=None):
        """Korvalin with the region and the lines naming the hosts' services
        (`services`, else the one of `SERVICE`)."""
        names = "".join(f"{name}\n" for name in (services or [self.SERVICE]))
        browsers = f"; the browser extension's native host\n{names}"
        app = self.start_korvalin({"Korvalin.txt": RANGES, "browsers.txt": browsers})
        app.status_window()
        return app

    # -- what the window shows ----------------------------------------------

    def assert_window_shows(self, app, page, name):
        """Waits until the window shows `page`'s server and its verdict, drawn
        in its colour; gives the screenshot."""
        shot = app.wait_verdict(page.address, page.verdict, name, FOLLOW_TIMEOUT)
        self.note(f"{name}: the window shows {page.address} {page.verdict}")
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

    def assert_no_host_for(self, seconds, what):
        """Sees that no host runs, all through `seconds`."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.assertEqual(self.hosts(), [], f"{what}: a host started")
            time.sleep(0.25)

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

    def check_hostile_pages(self, app, browser):
        """Each hostile page, opened after the first page: the window shows
        its server's red verdict and goes on showing it, and the host that
        serves it is the one that served the first page."""
        first = browser.current_tab()
        self.assert_window_shows(app, FIRST, "first page")
        host = self.hosts()
        self.assertEqual(len(host), 1, host)
        for page, script in HOSTILE:
            # From the inside page each time, so that each red verdict is
            # the hostile page's own.
            browser.show_tab(first)
            self.assert_window_shows(app, FIRST, f"first page before {page.title}")
            browser.open_tab(page.url)
            self.assert_window_shows(app, page, page.title)
            deadline = time.monotonic() + HOSTILE_SECONDS
            while time.monotonic() < deadline:
                self.assertEqual(app.label_texts()[0], page.address,
                                 f"{page.title} ({script}): the window let go of the page")
                time.sleep(0.25)
            self.assertEqual(self.hosts(), host, f"{page.title}: the host was started again")
            self.note(f"{page.title}: {page.address} {page.verdict}, the same host")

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
