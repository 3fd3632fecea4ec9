"""The window fed by the browser host, with this test playing the browser on
the host's stdin: the first page's address and verdict in their colours,
the window following a page change and the https option, and both labels
empty once the browser lets the host go."""

import os
import struct
import subprocess
import unittest

from desktop_case import DesktopTest
from korvalin import INSIDE, OUTSIDE

HOST = os.environ.get("BROWSER_HOST_BIN", "")
ORIGIN = "chrome-extension://mjnnghkcflnidaciebebciknmdcjcjbl/"
RANGES = "10.0.0.0/8\n192.168.0.0/16\n"


def report(url, title="Page", https_as_http=False):
    """One message as the extension frames it."""
    body = ('{"url":"%s","title":"%s","httpsAsHttp":%s}'
            % (url, title, "true" if https_as_http else "false")).encode()
    return struct.pack("=I", len(body)) + body


class BrowserHostWindowTest(DesktopTest):
    def setUp(self):
        super().setUp()
        if not os.access(HOST, os.X_OK):
            raise AssertionError(f"no browser host at {HOST!r}; set BROWSER_HOST_BIN")
        # Started as Chromium starts it, on the desktop's DDE rendezvous.
        self.host = subprocess.Popen([HOST, ORIGIN], stdin=subprocess.PIPE, env=self.desktop.env,
                                     stderr=subprocess.DEVNULL)
        self.addCleanup(self.end_host)

    def end_host(self):
        if self.host.poll() is None:
            self.host.kill()
            self.host.wait(10)

    def send(self, message):
        self.host.stdin.write(message)
        self.host.stdin.flush()

    def test_shows_the_page_follows_it_and_empties_when_the_host_ends(self):
        app = self.start_korvalin({"Korvalin.txt": RANGES,
                                   "browsers.txt": "Korvalin.Firefox\nKorvalin.Chromium\n"})
        # No page reported yet: the host refuses, the labels stay empty.
        app.wait_label_texts(("", ""))
        self.send(report("http://10.1.2.3/intranet/", "Intranet"))
        app.wait_verdict("10.1.2.3", INSIDE, "inside")
        self.send(report("http://203.0.113.7/news/", "Новости \\\"дня\\\""))
        app.wait_verdict("203.0.113.7", OUTSIDE, "outside")
        # An https page shows nothing unless the option is on.
        self.send(report("https://10.4.5.6/secure/"))
        app.wait_label_texts(("", ""))
        self.send(report("https://10.4.5.6/secure/", https_as_http=True))
        app.wait_verdict("10.4.5.6", INSIDE, "https-as-http")
        # The browser ends: stdin closes, the host and its name go.
        self.host.stdin.close()
        self.assertEqual(self.host.wait(10), 0)
        app.wait_label_texts(("", ""))
        app.assert_no_error_box_for(1.5)
        self.assertEqual(app.close(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
