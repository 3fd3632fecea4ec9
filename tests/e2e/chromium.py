"""A real Chromium for end-to-end tests: headless (or in real windows on the
desktop's display), with its DevTools endpoint on a free loopback port, in a
fresh profile, kept quiet so that nothing leaves the machine. Its pages come
from pages.PageServers.

    browser = Chromium(desktop, "http://127.0.0.1/")
    browser.wait_for_page("http://127.0.0.1/", "Erste Seite")
    browser.open("http://127.0.0.2/")
"""

import html
import json
import os
import shutil
import subprocess
import urllib.request

import websocket

from waiting import wait_until

BINARY = shutil.which("chromium") or "/usr/bin/chromium"

# No sandbox (the tests run as root), and every background service that
# would reach out off the machine turned off.
QUIET_FLAGS = [
    "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-default-browser-check", "--no-proxy-server",
]
HEADLESS = "--headless=new"

START_TIMEOUT = 30.0
LOAD_TIMEOUT = 20.0

# Straight to the endpoint: never through a proxy the environment names.
_direct = urllib.request.build_opener(urllib.request.ProxyHandler({}))


class Chromium:
    """The browser on a Desktop, showing `url` in a profile directory of its
    own (`profile`: a fresh one, or the directory given); `flags` add to the
    quiet ones, `headless` False gives it real windows on the desktop's
    display. `binary` and `quiet_flags` replace the usual ones."""

    def __init__(self, desktop, url, name="chromium", headless=True, flags=(), profile=None,
                 binary=BINARY, quiet_flags=QUIET_FLAGS):
        self.profile = profile or desktop.make_dir(f"{name}-profile")
        os.makedirs(self.profile, exist_ok=True)
        self.process = desktop.spawn(
            [binary, *quiet_flags, *([HEADLESS] if headless else []), *flags,
             "--remote-debugging-port=0", f"--user-data-dir={self.profile}", url], name=name)
        self.port = wait_until(self._active_port, START_TIMEOUT,
                               what="Chromium to write DevToolsActivePort")

    def _active_port(self):
        if not self.process.running():
            raise AssertionError(f"chromium ended with {self.process.returncode}: "
                                 f"{self.process.errors()[-2000:]!r}")
        with open(os.path.join(self.profile, "DevToolsActivePort")) as f:
            line = f.readline().strip()
        return int(line) if line.isdigit() else None

    def devtools(self, path, method="GET"):
        """The endpoint's answer to `path`: parsed JSON, or the text."""
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", method=method)
        with _direct.open(request, timeout=10) as answer:
            body = answer.read().decode()
        try:
            return json.loads(body)
        except ValueError:
            return body

    def pages(self):
        """The page targets, most recently active first."""
        return [t for t in self.devtools("/json/list") if t.get("type") == "page"]

    def wait_for_page(self, url, title):
        """Waits until the most recently active page is `url`, loaded with
        `title`; gives its target id."""
        def shown():
            first = self.pages()[0]
            loaded = first["url"] == url and html.unescape(first["title"]) == title
            return first["id"] if loaded else None
        return wait_until(shown, LOAD_TIMEOUT, interval=0.1, what=f"Chromium to show {url}")

    def open(self, url):
        """Opens `url` in a new tab, which becomes the active one."""
        return self.devtools(f"/json/new?{url}", method="PUT")["id"]

    def activate(self, target_id):
        """Brings the tab `target_id` to the front again."""
        self.devtools(f"/json/activate/{target_id}")

    def new_window(self, url, bounds=None):
        """Opens `url` in a new window of the browser, at `bounds` (left,
        top, width, height) when given; gives its target id."""
        browser = self.devtools("/json/version")["webSocketDebuggerUrl"]
        params = {"url": url, "newWindow": True}
        if bounds:
            params.update(zip(("left", "top", "width", "height"), bounds))
        return self._command(browser, "Target.createTarget", params)["targetId"]

    def evaluate(self, target_id, expression):
        """The value of the JavaScript `expression` run in the page `target_id`."""
        answer = self._command(f"ws://127.0.0.1:{self.port}/devtools/page/{target_id}",
                               "Runtime.evaluate",
                               {"expression": expression, "returnByValue": True,
                                "awaitPromise": True})
        if "exceptionDetails" in answer:
            raise AssertionError(f"{expression!r} failed: {answer['exceptionDetails']}")
        return answer["result"].get("value")

    def _command(self, endpoint, method, params):
        """One DevTools protocol command over its own connection."""
        # No Origin header: the endpoint refuses pages' origins it was not told of.
        connection = websocket.create_connection(endpoint, timeout=10, suppress_origin=True)
        try:
            connection.send(json.dumps({"id": 1, "method": method, "params": params}))
            while True:
                message = json.loads(connection.recv())
                if message.get("id") == 1:
                    break
        finally:
            connection.close()
        if "error" in message:
            raise AssertionError(f"{method}: {message['error']}")
        return message["result"]

    def close(self):
        """Ends the browser, as a person quitting it does."""
        self.process.stop()

    def quit(self, timeout=30.0):
        """Ends the browser alone, as a person quitting it does, leaving
        whatever it started to end by itself; gives its exit status."""
        return self.process.terminate(timeout)


def page_screenshot(desktop, url, path, size=(480, 270)):
    """A picture of the page at `url`, taken by a second headless Chromium
    in a profile of its own."""
    profile = desktop.make_dir(f"shot-profile-{os.path.basename(path)}")
    subprocess.run([BINARY, *QUIET_FLAGS, HEADLESS, f"--user-data-dir={profile}", "--hide-scrollbars",
                    f"--window-size={size[0]},{size[1]}", f"--screenshot={path}", url],
                   env=desktop.env, stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                   check=True)
