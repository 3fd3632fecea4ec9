"""The moves a person makes in each browser family, for the extension's
tests and the tab-switch bench: open a tab, bring a tab to the front, open
a window, bring a window to the front, set the https option on the
extension's options page, quit. Each browser starts with the extension
installed and the native host's manifest where it looks for it.

    browser = FirefoxMoves(desktop, Installed(desktop))   # or ChromiumMoves(..., headless)
    tab = browser.open_tab(url)
    browser.show_tab(first)
"""

import json

from chromium import Chromium
from extension_case import CHROMIUM_ID, FIREFOX_ID, FIRST
from firefox import Firefox
from waiting import wait_until


# -- Firefox -------------------------------------------------------------

# Firefox gives each add-on a random internal address unless the profile
# names one; naming it lets the test open the options page.
ADDON_UUID = "6f1c2d3e-4b5a-4c6d-8e7f-9a0b1c2d3e4f"
FIREFOX_OPTIONS_URL = f"moz-extension://{ADDON_UUID}/options.html"


class FirefoxMoves:
    """What a person does in Firefox, through Marionette. The extension is
    a temporary add-on, as about:debugging loads it, or with `for_good` an
    add-on installed for good, as Firefox ESR does once the person has
    turned off its check for Mozilla's signature."""

    def __init__(self, desktop, installed, for_good=False, headless=True, prefs=None,
                 addon=None, name="firefox"):
        prefs = {
            **(prefs or {}),
            "extensions.webextensions.uuids": json.dumps({FIREFOX_ID: ADDON_UUID}),
            # Plain http pages stay plain: no attempt at https first.
            "dom.security.https_first": False,
            "dom.security.https_only_mode": False,
        }
        if for_good:
            prefs["xpinstall.signatures.required"] = False
        self.firefox = Firefox(desktop, prefs=prefs, headless=headless, name=name)
        if not headless:
            # Below Korvalin's window, so that a picture shows both.
            self.firefox.command("WebDriver:SetWindowRect",
                                 {"x": 0, "y": 200, "width": 760, "height": 560})
        self.firefox.install_addon(addon or installed.xpi, temporary=not for_good)
        self.firefox.navigate(FIRST.url)

    def current_tab(self):
        return self.firefox.current()

    def open_tab(self, url, kind="tab", loaded=None):
        """Opens `url` in a new tab in front (or a new window, `kind`
        "window"); gives the handle of that tab. Navigating waits for the
        page, wherever it leads (`loaded` is for Chromium)."""
        tab = self.firefox.new_window(kind)
        self.firefox.switch_to(tab)
        self.firefox.navigate(url)
        return tab

    def show_tab(self, tab):
        self.firefox.switch_to(tab)

    def open_window(self, url):
        return self.open_tab(url, "window")

    def focus_window(self, tab):
        # The tab is already the one in front of its window: this brings
        # the window forward without switching tabs.
        self.firefox.switch_to(tab)

    def set_https_option(self, on, back_to):
        """Opens the options page in a tab of its own, sets the switch as a
        click does, waits for "Saved", closes the tab."""
        before = set(self.firefox.handles())
        # Extension pages open from the browser's own code, not a web page's.
        self.firefox.command("Marionette:SetContext", {"value": "chrome"})
        try:
            self.firefox.script("openTrustedLinkIn(arguments[0], 'tab')", [FIREFOX_OPTIONS_URL])
        finally:
            self.firefox.command("Marionette:SetContext", {"value": "content"})
        options = wait_until(lambda: set(self.firefox.handles()) - before, 10,
                             what="the options tab").pop()
        self.firefox.switch_to(options)
        wait_until(lambda: self.firefox.script("return document.body.dataset.loaded"), 10,
                   what="the options page to load")
        if self.firefox.script("return document.getElementById('httpsAsHttp').checked") != on:
            self.firefox.click("#httpsAsHttp")
            wait_until(lambda: self.firefox.script(
                "return document.getElementById('status').textContent") == "Saved", 10,
                what="the options page to say Saved")
        self.firefox.command("WebDriver:CloseWindow")
        self.firefox.switch_to(back_to)

    def set_prefs(self, prefs):
        """Sets preferences as Firefox's settings pages do, at once."""
        self.firefox.command("Marionette:SetContext", {"value": "chrome"})
        try:
            for name, value in prefs.items():
                kind = {bool: "Bool", int: "Int", str: "String"}[type(value)]
                self.firefox.script(f"Services.prefs.set{kind}Pref(arguments[0], arguments[1])",
                                    [name, value])
        finally:
            self.firefox.command("Marionette:SetContext", {"value": "content"})

    def quit(self):
        self.firefox.quit()


# -- Chromium ------------------------------------------------------------

CHROMIUM_OPTIONS_URL = f"chrome-extension://{CHROMIUM_ID}/options.html"
# Real windows side by side below Korvalin's, so that a picture shows all.
WINDOW_SIZE = (504, 560)
# --test-type: no bar across the page about --no-sandbox, which root needs.
WINDOW_FLAGS = [f"--window-size={WINDOW_SIZE[0]},{WINDOW_SIZE[1]}", "--window-position=0,200",
                "--test-type"]
SECOND_WINDOW = (516, 200, *WINDOW_SIZE)


class ChromiumMoves:
    """What a person does in Chromium, through its DevTools endpoint and, for
    the focus of its real windows, the window manager."""

    def __init__(self, desktop, installed, headless, flags=(), more_extensions=(), direct=True,
                 folder=None):
        self.desktop = desktop
        # Chromium reads host manifests in its profile's directory: here the
        # default one of the desktop's fresh home, where the install put it.
        extensions = ",".join([folder or installed.chromium_folder, *more_extensions])
        self.chromium = Chromium(
            desktop, FIRST.url, headless=headless, profile=installed.chromium_profile,
            direct=direct,
            flags=[f"--load-extension={extensions}",
                   "--ignore-certificate-errors", "--disable-features=HttpsUpgrades",
                   *([] if headless else WINDOW_FLAGS), *flags])
        self.chromium.wait_for_page(FIRST.url, FIRST.title)

    def current_tab(self):
        return self.chromium.pages()[0]["id"]

    def open_tab(self, url, loaded=None):
        """Opens `url` in a new tab in front and waits until it has loaded
        (at `loaded`, where the server sends the browser on)."""
        tab = self.chromium.open(url)
        wait_until(lambda: self._loaded(tab, loaded or url), 20, what=f"Chromium to load {url}")
        return tab

    def _loaded(self, tab, url):
        # A page may add to its own address once loaded (a hash).
        return any(p["id"] == tab and p["url"].startswith(url) and p["title"] not in ("", url)
                   for p in self.chromium.pages())

    def show_tab(self, tab):
        self.chromium.activate(tab)

    def open_window(self, url):
        return self.chromium.new_window(url, SECOND_WINDOW)

    def focus_window(self, tab):
        """Clicks the window whose front tab is `tab`, without switching tabs."""
        def window():
            title = next(p["title"] for p in self.chromium.pages() if p["id"] == tab)
            found = self.desktop.windows.find(f"{title} - Chromium", viewable=True)
            return found[0] if len(found) == 1 else None
        self.desktop.windows.activate(wait_until(window, 10, what=f"the window of tab {tab}"))

    def set_https_option(self, on, back_to):
        """Opens the options page in a tab of its own, clicks the switch,
        waits for "Saved", closes the tab."""
        options = self.chromium.open(CHROMIUM_OPTIONS_URL)

        def page(expression):
            return self.chromium.evaluate(options, expression)
        wait_until(lambda: page("document.body.dataset.loaded") == "true", 10,
                   what="the options page to load")
        if page("document.getElementById('httpsAsHttp').checked") != on:
            page("document.getElementById('httpsAsHttp').click()")
            wait_until(lambda: page("document.getElementById('status').textContent") == "Saved",
                       10, what="the options page to say Saved")
        self.chromium.devtools(f"/json/close/{options}")
        self.chromium.activate(back_to)

    def quit(self):
        self.chromium.quit()
