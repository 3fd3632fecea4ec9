"""A real Firefox for end-to-end tests, driven through Marionette, its
remote protocol, on a free loopback port, in a fresh profile whose user.js
keeps it quiet, so that nothing leaves the machine.

    browser = Firefox(desktop)
    browser.install_addon(EXTENSION_DIR)
    browser.navigate("http://127.0.0.1/")
    tab = browser.new_window("tab")
    browser.switch_to(tab)
    browser.quit()
"""

import json
import os
import shutil
import socket

from waiting import wait_until

BINARY = shutil.which("firefox-esr") or shutil.which("firefox") or "/usr/bin/firefox-esr"

# Every service that would reach out off the machine turned off, no first
# run pages, no questions; Marionette on a port of its own choosing.
QUIET_PREFS = {
    "marionette.port": 0,
    "app.update.disabledForTesting": True,
    "app.update.auto": False,
    "app.normandy.enabled": False,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "browser.startup.homepage": "about:blank",
    "startup.homepage_welcome_url": "",
    "browser.aboutwelcome.enabled": False,
    "browser.newtabpage.enabled": False,
    "browser.newtab.preload": False,
    "browser.tabs.warnOnClose": False,
    "browser.warnOnQuit": False,
    "browser.discovery.enabled": False,
    "browser.ping-centre.telemetry": False,
    "browser.region.network.url": "",
    "browser.region.update.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.blockedURIs.enabled": False,
    "browser.safebrowsing.provider.mozilla.updateURL": "",
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.unified": False,
    "toolkit.telemetry.archive.enabled": False,
    "toolkit.telemetry.server": "",
    "extensions.update.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "extensions.blocklist.enabled": False,
    "extensions.systemAddon.update.enabled": False,
    "media.gmp-manager.updateEnabled": False,
    "identity.fxaccounts.enabled": False,
    "services.settings.server": "data:,",
    "dom.push.connection.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.trr.mode": 5,
    "network.proxy.type": 0,
    "network.dns.disablePrefetch": True,
    "network.prefetch-next": False,
    "network.http.speculative-parallel-limit": 0,
    "geo.enabled": False,
}

START_TIMEOUT = 60.0
COMMAND_TIMEOUT = 60.0


def user_js(prefs):
    return "".join(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n"
                   for name, value in prefs.items())


class MarionetteError(AssertionError):
    """The browser refused a command."""


class Firefox:
    """The browser on a Desktop in a profile directory of its own
    (`profile`), with a Marionette session open. `prefs` add to the quiet
    ones; `headless` False gives real windows on the desktop's display."""

    def __init__(self, desktop, prefs=None, headless=True, name="firefox"):
        self.profile = desktop.make_dir(f"{name}-profile")
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            f.write(user_js({**QUIET_PREFS, **(prefs or {})}))
        argv = [BINARY, "--marionette", "--remote-allow-system-access", "--no-remote", "--profile", self.profile]
        if headless:
            argv.insert(1, "--headless")
        self.process = desktop.spawn(argv, env={"MOZ_CRASHREPORTER_DISABLE": "1"}, name=name)
        port = wait_until(self._active_port, START_TIMEOUT,
                          what="Firefox to write MarionetteActivePort")
        self._socket = wait_until(lambda: socket.create_connection(("127.0.0.1", port), 5),
                                  START_TIMEOUT, what="Marionette to accept")
        self._socket.settimeout(COMMAND_TIMEOUT)
        self._buffer = b""
        self._next_id = 0
        self._read_frame()  # the greeting
        # Marionette takes the capabilities as they are, not wrapped in
        # "alwaysMatch"; the test's https page has a self-signed certificate.
        session = self.command("WebDriver:NewSession", {"acceptInsecureCerts": True})
        if session["capabilities"].get("acceptInsecureCerts") is not True:
            raise AssertionError(f"Marionette refused acceptInsecureCerts: {session}")

    def _active_port(self):
        if not self.process.running():
            raise AssertionError(f"firefox ended with {self.process.returncode}: "
                                 f"{self.process.errors()[-2000:]!r}")
        with open(os.path.join(self.profile, "MarionetteActivePort")) as f:
            line = f.readline().strip()
        return int(line) if line.isdigit() and line != "0" else None

    # -- the protocol: "length:json", commands [0, id, name, params] -------

    def _read_frame(self):
        while b":" not in self._buffer:
            self._receive()
        length, rest = self._buffer.split(b":", 1)
        while len(rest) < int(length):
            self._receive()
            length, rest = self._buffer.split(b":", 1)
        self._buffer = rest[int(length):]
        return json.loads(rest[:int(length)])

    def _receive(self):
        chunk = self._socket.recv(65536)
        if not chunk:
            raise AssertionError("Marionette closed the connection")
        self._buffer += chunk

    def command(self, name, params=None):
        """Sends one command and gives its result; raises MarionetteError
        when the browser answers with an error."""
        self._next_id += 1
        body = json.dumps([0, self._next_id, name, params or {}]).encode()
        self._socket.sendall(str(len(body)).encode() + b":" + body)
        while True:
            kind, number, error, result = self._read_frame()
            if kind == 1 and number == self._next_id:
                break
        if error:
            raise MarionetteError(f"{name}: {error.get('error')}: {error.get('message')}")
        return result.get("value", result) if isinstance(result, dict) else result

    # -- what a person does -------------------------------------------------

    def install_addon(self, path, temporary=True):
        """Installs the extension in the folder (or .xpi) `path`; gives its id."""
        return self.command("Addon:Install", {"path": path, "temporary": temporary})

    def navigate(self, url):
        self.command("WebDriver:Navigate", {"url": url})

    def title(self):
        return self.command("WebDriver:GetTitle")

    def handles(self):
        """The handles of every tab of every window."""
        return self.command("WebDriver:GetWindowHandles")

    def current(self):
        return self.command("WebDriver:GetWindowHandle")

    def new_window(self, kind="tab"):
        """Opens a blank tab or window ("tab" or "window") without moving
        to it; gives its handle."""
        return self.command("WebDriver:NewWindow", {"type": kind, "focus": False})["handle"]

    def switch_to(self, handle):
        """Brings the tab `handle` to the front of its window, and that
        window to the front of the browser, as a click on it would."""
        self.command("WebDriver:SwitchToWindow", {"handle": handle, "focus": True})

    def click(self, css):
        """Clicks the first element of the page that matches `css`."""
        element = self.command("WebDriver:FindElement", {"using": "css selector", "value": css})
        self.command("WebDriver:ElementClick", {"id": next(iter(element.values()))})

    def script(self, source, args=()):
        return self.command("WebDriver:ExecuteScript", {"script": source, "args": list(args)})

    def quit(self, timeout=30.0):
        """Quits the browser as its menu's Quit does and waits for it to end."""
        try:
            self.command("Marionette:Quit", {"flags": ["eForceQuit"]})
        except (AssertionError, OSError, ValueError):
            pass  # it may close the connection before it answers in full
        finally:
            self._socket.close()
        return self.process.wait_exit(timeout)
