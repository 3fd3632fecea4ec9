"""A real Chromium for end-to-end tests: headless, with its DevTools endpoint
on a free loopback port, in a fresh profile, kept quiet so that nothing
leaves the machine; and small web servers on loopback for its pages.

    pages = PageServers({("127.0.0.1", "/"): "Erste Seite"})
    browser = Chromium(desktop, "http://127.0.0.1/")
    browser.wait_for_page("http://127.0.0.1/", "Erste Seite")
    browser.open("http://127.0.0.2/")
"""

import html
import http.server
import json
import os
import shutil
import subprocess
import threading
import urllib.request

from waiting import wait_until

BINARY = shutil.which("chromium") or "/usr/bin/chromium"

# Headless, no sandbox (the tests run as root), and every background
# service that would reach out off the machine turned off.
QUIET_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
]

START_TIMEOUT = 30.0
LOAD_TIMEOUT = 20.0

# Straight to the endpoint: never through a proxy the environment names.
_direct = urllib.request.build_opener(urllib.request.ProxyHandler({}))


class Chromium:
    """The browser on a Desktop, showing `url` in a profile directory of its
    own (`profile`)."""

    def __init__(self, desktop, url, name="chromium"):
        self.profile = desktop.make_dir(f"{name}-profile")
        self.process = desktop.spawn(
            [BINARY, *QUIET_FLAGS, "--remote-debugging-port=0", f"--user-data-dir={self.profile}",
             url], name=name)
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

    def close(self):
        """Ends the browser, as a person quitting it does."""
        self.process.stop()


def page_screenshot(desktop, url, path, size=(480, 270)):
    """A picture of the page at `url`, taken by a second headless Chromium
    in a profile of its own."""
    profile = desktop.make_dir(f"shot-profile-{os.path.basename(path)}")
    subprocess.run([BINARY, *QUIET_FLAGS, f"--user-data-dir={profile}", "--hide-scrollbars",
                    f"--window-size={size[0]},{size[1]}", f"--screenshot={path}", url],
                   env=desktop.env, stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                   check=True)


def page_html(title, address):
    """A page with `title` that shows its own address large, so that a
    picture of it says which page it is."""
    return (f"<!doctype html><html><head><meta charset=\"utf-8\"><title>{html.escape(title)}"
            f"</title></head><body style=\"font-family:sans-serif;background:#eef\">"
            f"<h1>{html.escape(title)}</h1><p style=\"font-size:28px\">{html.escape(address)}</p>"
            f"</body></html>").encode()


class PageServers:
    """One plain HTTP server on port 80 of each loopback address named in
    `pages` = {(address, path): title}; each page shows its title and its
    address."""

    def __init__(self, pages):
        self._servers = []
        for address in sorted({address for address, _ in pages}):
            served = {path: page_html(title, f"http://{address}{path}")
                      for (a, path), title in pages.items() if a == address}
            server = http.server.ThreadingHTTPServer((address, 80), _handler(served))
            server.daemon_threads = True
            threading.Thread(target=server.serve_forever, daemon=True).start()
            self._servers.append(server)

    def close(self):
        for server in self._servers:
            server.shutdown()
            server.server_close()


def _handler(served):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = served.get(self.path)
            self.send_response(200 if body else 404)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body or b"")))
            self.end_headers()
            self.wfile.write(body or b"")

        def log_message(self, *args):
            pass

    return Handler
