"""korvalin-browser-host.exe under Wine, started as a browser starts it, with
the test playing the browser on its stdin: korvalin.exe on the same desktop
shows what the host serves over the system's DDEML, and a second program
asking the host gets the reply text byte for byte.

Run by scripts/test-windows.sh, which makes the desktop and the Wine prefix.
"""

import getpass
import json
import os
import shutil
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from korvalin_case import KorvalinCase
from wine_desktop import (BUILD, GREEN, RED, keep_wineserver_running, missing_environment,
                          wait_until, wintool)

HOST = os.path.join(BUILD, "korvalin-browser-host.exe")
TOPIC = "WWW_GetWindowInfo"
ITEM = "0xFFFFFFFF"
CHROMIUM = "Korvalin.Chromium"
FIREFOX = "Korvalin.Firefox"
# How each family starts its host on Windows.
CHROMIUM_ARGS = ("chrome-extension://mjnnghkcflnidaciebebciknmdcjcjbl/", "--parent-window=0")
FIREFOX_ARGS = (r"C:\Korvalin\korvalin.browser_host.firefox.json", "page-watch@korvalin.invalid")


def setUpModule():
    if not missing_environment():
        keep_wineserver_running()


def frame(message_bytes):
    """A message as the browser frames it: its length in the machine's own
    byte order (little-endian on Windows), then the bytes."""
    return struct.pack("<I", len(message_bytes)) + message_bytes


def report(url, title="", **fields):
    return frame(json.dumps(dict(url=url, title=title, **fields), ensure_ascii=False).encode())


def browser_now():
    """The wall clock in ms, as a browser's Date.now() gives it."""
    return int(time.time() * 1000)


def reply_text(url, title):
    """What a browser of the day answered: both texts in double quotes in
    code page 1251, "?" for what it cannot hold, a quote inside escaped."""
    def quoted(text):
        return b'"' + text.encode("cp1251", errors="replace").replace(b'"', b'\\"') + b'"'
    return quoted(url) + b"," + quoted(title)


def ask(service):
    """(conversation made, reply bytes or None) for one page query over DDEML."""
    code, facts = wintool("ask", service, TOPIC, ITEM)
    reply = bytes.fromhex(facts["reply_hex"]) if code == 0 else None
    return facts.get("connected") == "1", reply


class HostCase(KorvalinCase):
    def setUp(self):
        super().setUp()
        if not os.path.exists(HOST):
            self.fail(f"{HOST} is missing (run scripts/build-windows.sh)")

    def start_host(self, service, args):
        """The host as a browser starts it, once it answers (refusing: no page yet)."""
        host = self.start(HOST, *args, stdin=subprocess.PIPE)
        self.assertTrue(wait_until(lambda: ask(service)[0], timeout=20),
                        f"the host offers no service {service}")
        return host

    def send(self, host, data):
        host.process.stdin.write(data)
        host.process.stdin.flush()

    def wait_for_reply(self, service, expected):
        """The reply once it is `expected`, else the last one after a while."""
        last = []

        def matches():
            last[:] = [ask(service)[1]]
            return last[0] == expected
        wait_until(matches, timeout=15, interval=0.2)
        return last[0]


class ServesTheBrowsersPage(HostCase):
    def test_korvalin_shows_the_hosts_page_follows_it_and_empties_when_the_host_ends(self):
        self.write("Korvalin.txt", "10.0.0.0/8\n")
        self.write("browsers.txt", f"{CHROMIUM}\n")
        host = self.start_host(CHROMIUM, CHROMIUM_ARGS)
        self.assertEqual(ask(CHROMIUM), (True, None), "no page yet: the request is refused")

        title = 'Десять "10" 十'
        self.send(host, report("http://10.1.2.3/index.html", title))
        expected = reply_text("http://10.1.2.3/index.html", title)
        self.assertEqual(self.wait_for_reply(CHROMIUM, expected), expected)

        korvalin = self.start_korvalin()
        self.status_window()
        inside = self.wait_for_verdict(GREEN, RED, "green verdict for 10.1.2.3 in 10.0.0.0/8")
        self.save_screenshot(inside, "host-inside.png")

        self.send(host, report("http://192.0.2.7/", "Outside"))
        outside = self.wait_for_verdict(RED, GREEN,
                                        "red verdict after the page changed to 192.0.2.7")
        self.save_screenshot(outside, "host-outside.png")

        # The browser ends: the host's stdin closes, and the host goes with
        # its service.
        host.process.stdin.close()
        self.assertEqual(host.wait(timeout=20), 0)
        self.assertEqual(ask(CHROMIUM), (False, None), "the service is gone")
        self.assertTrue(self.wait_for_empty_labels(), "the labels did not go empty")
        self.close_and_expect_exit_code_0(korvalin)

    def test_each_family_gets_its_own_service_name(self):
        for service, args in ((CHROMIUM, CHROMIUM_ARGS), (FIREFOX, FIREFOX_ARGS)):
            with self.subTest(service=service):
                host = self.start_host(service, args)
                self.send(host, report("http://10.0.0.1/", service))
                expected = reply_text("http://10.0.0.1/", service)
                self.assertEqual(self.wait_for_reply(service, expected), expected)
                host.process.stdin.close()
                self.assertEqual(host.wait(timeout=20), 0)

    def test_a_command_line_of_no_browser_it_knows_ends_it_with_2(self):
        host = self.start(HOST, "--parent-window=0", stdin=subprocess.PIPE)
        self.assertEqual(host.wait(timeout=20), 2)
        self.assertEqual(ask(CHROMIUM), (False, None))


class TheBrowserUsedLastAnswers(HostCase):
    """A Chromium and a Firefox, each with its host, fed as the extension
    feeds them (focusedAt: the browser's Date.now() when one of its windows
    got the focus): only the host of the browser focused last answers, so
    Korvalin shows its page whichever of the two is listed lower."""

    INSIDE = ("http://10.1.2.3/", "Inside")     # Chromium's page: green
    OUTSIDE = ("http://192.0.2.7/", "Outside")  # Firefox's page: red

    def focus_folder(self):
        """The folder of the hosts' entries, %LOCALAPPDATA%\\Korvalin\\focus,
        as the Linux side sees it (Wine names the user after the Unix one)."""
        return os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", getpass.getuser(),
                            "AppData", "Local", "Korvalin", "focus")

    def start_pair(self, chromium_at, firefox_at):
        """Both hosts, each told its page and its browser's focus time."""
        chromium = self.start_host(CHROMIUM, CHROMIUM_ARGS)
        firefox = self.start_host(FIREFOX, FIREFOX_ARGS)
        self.focus(chromium, self.INSIDE, chromium_at)
        self.focus(firefox, self.OUTSIDE, firefox_at)
        return chromium, firefox

    def focus(self, host, page, at):
        self.send(host, report(*page, focusedAt=at))

    def assert_answers(self, service, page, other):
        """`service` gives its page, `other` refuses (the page query of
        Korvalin's DDE client, asked as a second program asks)."""
        expected = reply_text(*page)
        self.assertEqual(self.wait_for_reply(service, expected), expected, f"{service} answers")
        self.assertIsNone(self.wait_for_reply(other, None), f"{other} refuses")

    def test_the_window_follows_the_browser_focused_last_either_listed_first(self):
        for order in ((CHROMIUM, FIREFOX), (FIREFOX, CHROMIUM)):
            with self.subTest(listed=order):
                self.write("Korvalin.txt", "10.0.0.0/8\n")
                self.write("browsers.txt", "".join(f"{name}\n" for name in order))
                now = browser_now()
                chromium, firefox = self.start_pair(now - 2000, now - 1000)
                korvalin = self.start_korvalin()
                self.status_window()
                self.assert_answers(FIREFOX, self.OUTSIDE, CHROMIUM)
                self.wait_for_verdict(RED, GREEN, "Firefox, focused last: red")
                self.focus(chromium, self.INSIDE, browser_now())
                self.assert_answers(CHROMIUM, self.INSIDE, FIREFOX)
                self.save_screenshot(
                    self.wait_for_verdict(GREEN, RED, "Chromium, focused last: green"),
                    f"focus-chromium-{order[0]}.png")
                self.focus(firefox, self.OUTSIDE, browser_now())
                self.wait_for_verdict(RED, GREEN, "Firefox, focused last again: red")
                # The one in front killed, as a crash ends it: its entry
                # counts for nothing, and the other answers.
                firefox.stop()
                self.assert_answers(CHROMIUM, self.INSIDE, FIREFOX)
                self.wait_for_verdict(GREEN, RED, "Firefox's host killed: Chromium's green")
                self.close_and_expect_exit_code_0(korvalin)
                chromium.stop()

    def test_a_host_started_again_while_its_browser_is_behind_keeps_its_focus_time(self):
        self.write("Korvalin.txt", "10.0.0.0/8\n")
        self.write("browsers.txt", f"{FIREFOX}\n{CHROMIUM}\n")
        now = browser_now()
        chromium_at, firefox_at = now - 2000, now - 1000
        chromium, firefox = self.start_pair(chromium_at, firefox_at)
        korvalin = self.start_korvalin()
        self.status_window()
        self.wait_for_verdict(RED, GREEN, "Firefox, focused last: red")
        # Chromium, used before Firefox, gets a new host: the extension
        # tells it the time it kept, and Firefox keeps the window.
        chromium.stop()
        chromium = self.start_host(CHROMIUM, CHROMIUM_ARGS)
        self.focus(chromium, self.INSIDE, chromium_at)
        self.assert_answers(FIREFOX, self.OUTSIDE, CHROMIUM)
        self.wait_for_verdict(RED, GREEN, "Chromium's host started again behind: still red")
        # Firefox, used last, gets a new host: it has the window back.
        firefox.stop()
        firefox = self.start_host(FIREFOX, FIREFOX_ARGS)
        self.focus(firefox, self.OUTSIDE, firefox_at)
        self.assert_answers(FIREFOX, self.OUTSIDE, CHROMIUM)
        self.wait_for_verdict(RED, GREEN, "Firefox's host started again: red")
        # The folder removed under the hosts (by the Linux side, which no
        # share mode stops): each host makes its entry again with its time.
        shutil.rmtree(self.focus_folder())
        self.assert_answers(FIREFOX, self.OUTSIDE, CHROMIUM)
        self.assertEqual(len(os.listdir(self.focus_folder())), 2)
        self.close_and_expect_exit_code_0(korvalin)


class ReadsStdinAsBytes(HostCase):
    """stdin in text mode would turn CR LF into LF and end at a Ctrl-Z byte;
    frames are bytes, and these are the frames that text mode would break."""

    def padded_report(self, url, size, separator=b" "):
        """A report of exactly `size` bytes, blanks (JSON's own white space)
        made up of `separator` filling it out."""
        body = json.dumps({"url": url, "title": "t"}).encode()
        fill = size - len(body)
        self.assertGreaterEqual(fill, 0)
        padding = separator * (fill // len(separator)) + b" " * (fill % len(separator))
        return body[:1] + padding + body[1:]

    def test_frames_whose_bytes_text_mode_would_change(self):
        cases = (
            # a length of 0x011A: the Ctrl-Z byte that ends a text-mode stream
            ("ctrl-z in the length", self.padded_report("http://10.0.0.26/", 0x011A)),
            # a length of 0x0A0D: CR LF in the length itself
            ("cr lf in the length", self.padded_report("http://10.0.0.13/", 0x0A0D)),
            # CR LF as the JSON's white space
            ("cr lf in the message", self.padded_report("http://10.0.0.10/", 300, b"\r\n")),
        )
        host = self.start_host(CHROMIUM, CHROMIUM_ARGS)
        for name, message in cases:
            with self.subTest(name):
                self.send(host, frame(message))
                url = json.loads(message)["url"]
                expected = reply_text(url, "t")
                self.assertEqual(self.wait_for_reply(CHROMIUM, expected), expected)

    def test_a_frame_in_pieces_counts_once_whole(self):
        host = self.start_host(CHROMIUM, CHROMIUM_ARGS)
        first = report("http://10.0.0.1/", "first")
        self.send(host, first)
        self.assertEqual(self.wait_for_reply(CHROMIUM, reply_text("http://10.0.0.1/", "first")),
                         reply_text("http://10.0.0.1/", "first"))
        second = report("http://10.0.0.2/", "second")
        self.send(host, second[:3])
        time.sleep(1)
        self.assertEqual(ask(CHROMIUM)[1], reply_text("http://10.0.0.1/", "first"),
                         "half a frame changes nothing")
        self.send(host, second[3:])
        expected = reply_text("http://10.0.0.2/", "second")
        self.assertEqual(self.wait_for_reply(CHROMIUM, expected), expected)

    def test_a_message_that_is_no_report_clears_the_page(self):
        host = self.start_host(CHROMIUM, CHROMIUM_ARGS)
        self.send(host, report("http://10.0.0.1/", "page"))
        expected = reply_text("http://10.0.0.1/", "page")
        self.assertEqual(self.wait_for_reply(CHROMIUM, expected), expected)
        self.send(host, frame(b"not json"))
        self.assertIsNone(self.wait_for_reply(CHROMIUM, None), "refused after a bad message")
        self.assertIsNone(host.process.poll(), "a bad message does not end the host")

    def test_an_oversized_frame_clears_the_page_and_the_host_goes_on(self):
        # A page can make its address as long as it likes; the browser
        # passes it on whole.
        host = self.start_host(CHROMIUM, CHROMIUM_ARGS)
        self.send(host, report("http://10.0.0.1/", "page"))
        expected = reply_text("http://10.0.0.1/", "page")
        self.assertEqual(self.wait_for_reply(CHROMIUM, expected), expected)
        self.send(host, report("http://10.0.0.1/#" + "a" * 1200000, "page"))
        self.assertIsNone(self.wait_for_reply(CHROMIUM, None), "refused after an oversized frame")
        self.send(host, report("http://10.0.0.2/", "next"))
        expected = reply_text("http://10.0.0.2/", "next")
        self.assertEqual(self.wait_for_reply(CHROMIUM, expected), expected)
        self.assertIsNone(host.process.poll(), "an oversized frame does not end the host")


class GivesTheServerOfTheAddress(HostCase):
    def test_a_user_part_is_left_out_of_the_reply(self):
        # The page's server is the host after the "@", as on Linux.
        host = self.start_host(CHROMIUM, CHROMIUM_ARGS)
        self.send(host, report("http://inside.example@outside.example/p", "t"))
        expected = reply_text("http://outside.example/p", "t")
        self.assertEqual(self.wait_for_reply(CHROMIUM, expected), expected)
        # The port goes too: Korvalin looks the host up as it stands.
        self.send(host, report("http://user:pw@10.0.0.3:8080/p?q=a@b", "t"))
        expected = reply_text("http://10.0.0.3/p?q=a@b", "t")
        self.assertEqual(self.wait_for_reply(CHROMIUM, expected), expected)


    def test_the_browsers_own_address_by_the_same_rule_as_on_linux(self):
        # Firefox says it went to the server itself: its address is the
        # host. Chromium under its "system" setting follows the Internet
        # Settings, which in a new account look for a proxy on the network:
        # the name stays. The second item tells korvalin-check why.
        cases = (
            (FIREFOX, FIREFOX_ARGS, {"proxy": "direct"}, "http://10.0.0.14/p",
             b"source=browser\nreason=none\nhost=anders.example\nbrowser-address=10.0.0.14\n"),
            (CHROMIUM, CHROMIUM_ARGS, {"proxySetting": "system"}, "http://anders.example/p",
             b"source=lookup\nreason=proxy\nhost=anders.example\nbrowser-address=10.0.0.14\n"),
        )
        for service, args, proxy, url, note_start in cases:
            host = self.start_host(service, args)
            connection = {"id": "1", "ip": "10.0.0.14", "fromCache": False, **proxy}
            self.send(host, report("http://anders.example:8080/p", "t", connection=connection))
            expected = reply_text(url, "t")
            self.assertEqual(self.wait_for_reply(service, expected), expected)
            code, facts = wintool("ask", service, TOPIC, "Korvalin.PageAddress")
            self.assertEqual(code, 0, facts)
            note = bytes.fromhex(facts["reply_hex"])
            self.assertTrue(note.startswith(note_start), note)
            self.assertTrue(note.endswith(b"\nreply=" + expected), note)
            host.process.stdin.close()
            host.process.wait(20)


if __name__ == "__main__":
    unittest.main(verbosity=2)
