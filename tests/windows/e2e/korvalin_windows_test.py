"""korvalin.exe under Wine, seen as a person sees it: the status window and
its verdicts in their colours, the error box, the exit code, the resources.

Run by scripts/test-windows.sh, which makes the desktop and the Wine prefix.
"""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from korvalin_case import STATUS_WINDOW, TITLE, KorvalinCase
from wine_desktop import (CLIENT_HEIGHT, CLIENT_WIDTH, GREEN, KORVALIN, LABEL1_ROWS, LABEL2_ROWS,
                          RED, WINDOW_LEFT, WINDOW_TOP, WINTOOL, Screenshot,
                          keep_wineserver_running, missing_environment, rect_of,
                          visible_windows_titled,
                          window_facts, wintool, x_window_property)



def setUpModule():
    if not missing_environment():
        keep_wineserver_running()


def red_share_of_icon(icon_rect):
    """How much of the box's icon, as the screen shows it, is red: the stop
    icon is a red disc, the other message box icons are yellow or blue."""
    left, top, right, bottom = (int(v) for v in icon_rect.split(","))
    screen = Screenshot()
    pixels = [screen.pixel(x, y) for y in range(top, bottom) for x in range(left, right)]
    red = [p for p in pixels if p[0] > 150 and p[1] < 90 and p[2] < 90]
    return len(red) / max(len(pixels), 1)


class StatusWindow(KorvalinCase):
    def test_is_the_designed_always_on_top_window_without_a_taskbar_button(self):
        self.write("Korvalin.txt", "10.0.0.0/8\n")
        self.write("browsers.txt", "")
        korvalin = self.start_korvalin()
        facts = self.status_window()
        expected = {
            "class": "KorvalinForm", "caption": "1", "sysmenu": "1", "minimizebox": "0",
            "maximizebox": "0", "thickframe": "0", "topmost": "1", "appwindow": "0",
            "owner_class": "KorvalinApplication", "owner_title": TITLE, "owner_visible": "0",
        }
        self.assertEqual({k: facts.get(k) for k in expected}, expected)
        # The outer window, frame included, at the designed place; the client
        # area of the designed size inside it, below the title bar.
        left, top, width, height = rect_of(facts, "window")
        client_left, client_top, client_width, client_height = rect_of(facts, "client")
        self.assertEqual((left, top), (WINDOW_LEFT, WINDOW_TOP), f"window {facts['window']}")
        self.assertEqual((client_width, client_height), (CLIENT_WIDTH, CLIENT_HEIGHT))
        self.assertGreater(client_top, top, f"no title bar: client {facts['client']}")
        self.assertGreaterEqual(client_left, left)
        # What the window manager is asked for.
        state = x_window_property(STATUS_WINDOW, "_NET_WM_STATE")
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", state)
        self.assertIn("_NET_WM_STATE_ABOVE", state)
        self.assertIn("_NET_WM_ICON(CARDINAL)", x_window_property(STATUS_WINDOW, "_NET_WM_ICON"))
        self.assertEqual(visible_windows_titled(TITLE), 0, "the application window is hidden")
        screen = Screenshot()
        for rows in (LABEL1_ROWS, LABEL2_ROWS):
            self.assertEqual(len(self.label_colours(screen, rows)), 1, "labels start empty")
        self.close_and_expect_exit_code_0(korvalin)

    def test_shows_each_verdict_in_its_colour_and_empties_when_no_browser_answers(self):
        self.write("Korvalin.txt", "10.0.0.0/8\n")
        # A browser that is not running comes first: it is passed over.
        self.write("browsers.txt", "; the stand-in browser\nKorvalinE2E.NotRunning\n"
                                   "KorvalinE2E.Page\n")
        self.write("page.txt", '"http://10.1.2.3/index.html","Ten"')
        browser = self.start_browser("KorvalinE2E.Page", "--reply-file",
                                     os.path.join(self.dir, "page.txt"))
        korvalin = self.start_korvalin()
        self.status_window()

        inside = self.wait_for_verdict(GREEN, RED, "green verdict for 10.1.2.3 in 10.0.0.0/8")
        self.save_screenshot(inside, "inside.png")

        self.write("page.txt", '"http://192.0.2.7/","Outside"')
        outside = self.wait_for_verdict(RED, GREEN, "red verdict for 192.0.2.7")
        self.save_screenshot(outside, "outside.png")

        browser.stop()
        self.assertTrue(self.wait_for_empty_labels(),
                        "the labels did not go empty without a browser")
        self.close_and_expect_exit_code_0(korvalin)


class HttpsPage(KorvalinCase):
    """An https page has an empty host, which names no server: no lookup is
    made (Windows would answer the empty name with this machine's own
    address), and the labels stay empty."""

    def test_gives_empty_labels_and_no_lookup(self):
        self.write("Korvalin.txt", "0.0.0.0/0\n")  # every address inside: any verdict shows
        self.write("browsers.txt", "KorvalinE2E.Page\n")
        self.write("page.txt", '"https://10.1.2.3/index.html","Secure"')
        self.start_browser("KorvalinE2E.Page", "--reply-file", os.path.join(self.dir, "page.txt"))
        trace_path = os.path.join(self.dir, "winsock.trace")
        with open(trace_path, "wb") as trace:
            korvalin = self.start_korvalin(trace="winsock", stderr=trace)
        self.status_window()

        def lookups():
            with open(trace_path, encoding="latin-1") as f:
                return [line.strip() for line in f if ":gethostbyname " in line]

        # Several ticks of the page, each of which asks the browser.
        screens = []
        for _ in range(5):
            time.sleep(1.0)
            screens.append(Screenshot())
        for screen in screens:
            for rows in (LABEL1_ROWS, LABEL2_ROWS):
                self.assertEqual(len(self.label_colours(screen, rows)), 1,
                                 "a label shows something for an https page")
        self.assertEqual(lookups(), [], "the empty host was looked up")

        # The same page over http is looked up and gets its verdict, so the
        # trace above did see every lookup there was.
        self.write("page.txt", '"http://10.1.2.3/index.html","Plain"')
        self.assertIsNotNone(self.wait_for_label2_colour(GREEN), "no verdict for the http page")
        self.assertIn('"10.1.2.3"', " ".join(lookups()))
        self.close_and_expect_exit_code_0(korvalin)


class ErrorBox(KorvalinCase):
    def expect_one_box_then_the_window(self, text):
        korvalin = self.start_korvalin()
        box = window_facts(TITLE)
        self.assertIsNotNone(box, "no error box")
        expected = {"class": "#32770", "text": text, "buttons": "1",
                    "owner_class": "KorvalinApplication", "owner_title": TITLE}
        self.assertEqual({k: box.get(k) for k in expected}, expected)
        self.assertGreater(red_share_of_icon(box["icon_rect"]), 0.3, "not the red stop icon")
        self.assertEqual(visible_windows_titled(TITLE), 1, "one box")
        self.assertEqual(visible_windows_titled(STATUS_WINDOW), 0, "the box comes first")
        self.assertEqual(wintool("press", TITLE)[0], 0)
        self.status_window()
        self.assertEqual(visible_windows_titled(TITLE), 0, "no second box")
        self.close_and_expect_exit_code_0(korvalin)

    def test_a_missing_range_file_gives_file_not_found(self):
        self.write("browsers.txt", "KorvalinE2E.Page\n")
        self.expect_one_box_then_the_window("File not found.")

    def test_a_range_file_held_open_for_writing_gives_io_error_32(self):
        self.write("Korvalin.txt", "10.0.0.0/8\n")
        self.write("browsers.txt", "KorvalinE2E.Page\n")
        holder = self.start(WINTOOL, "hold", "Korvalin.txt", stdout=subprocess.PIPE)
        self.assertTrue(holder.wait_for_line("holding"), "the holder could not open the file")
        self.expect_one_box_then_the_window("I/O error 32.")


class Resources(unittest.TestCase):
    def test_icon_and_version_record(self):
        problem = missing_environment()
        if problem:
            self.fail(problem)
        code, facts = wintool("resources", KORVALIN)
        self.assertEqual(code, 0)
        expected = {
            "icon_images": "1", "icon": "32x32,16 colours,4 bits",
            "fixed_file_version": "2.0.0.0", "fixed_product_version": "2.0.0.0",
            "translation": "0419,1251", "FileVersion": "2.0.0.0", "ProductVersion": "1.0.0.0",
        }
        self.assertEqual({k: facts.get(k) for k in expected}, expected)
        for name in ("CompanyName", "FileDescription", "InternalName", "LegalCopyright",
                     "LegalTrademarks", "OriginalFilename", "ProductName", "Comments"):
            self.assertEqual(facts.get(name), "", name)


if __name__ == "__main__":
    unittest.main(verbosity=2)
