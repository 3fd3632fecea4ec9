"""korvalin-check.exe and korvalin-region.exe under Wine, read as a Windows
user reads them: redirected to a file, the output is plain UTF-8 with the
system's CR LF line ends and not one colour code, byte for byte; in a
console of its own (cmd.exe's kind, read back cell by cell through the
console's own interface), the Cyrillic verdict is its letters, not
question marks, and the colours are the console's, not escape codes.

    console_windows_test.py EMULATOR... BUILD_DIR

The console cases need the desktop that scripts/test-windows.sh makes
(DISPLAY): Wine opens a console there.
"""

import os
import subprocess
import sys
import tempfile
import unittest

BUILD = sys.argv[-1]
EMULATOR = sys.argv[1:-1]
sys.argv[1:] = []

CHECK = os.path.join(BUILD, "korvalin-check.exe")
REGION = os.path.join(BUILD, "korvalin-region.exe")
WINTOOL = os.path.join(BUILD, "tests", "windows", "wintool.exe")

INSIDE = "ВНУТРЕННИЙ"
OUTSIDE = "ВНЕШНИЙ"
# The console's attribute bits of a foreground colour, as wintool gives
# them (one hexadecimal digit a cell): red and green without intensity.
RED, GREEN = 0x4, 0x2


def windows_path(path):
    """`path` as a Windows program under Wine names it (drive Z: is /)."""
    return "Z:" + path.replace("/", "\\")


class Folder:
    """A scratch folder with Korvalin's two files."""

    def __init__(self, ranges):
        self.dir = tempfile.TemporaryDirectory()
        self.path = self.dir.name
        with open(os.path.join(self.path, "Korvalin.txt"), "w", encoding="ascii") as f:
            f.write(ranges)

    def cleanup(self):
        self.dir.cleanup()


def run(program, *args, cwd):
    """The program's exit code, stdout and stderr, each redirected to a file
    of its own as `program > out 2> err` in cmd.exe does."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        done = subprocess.run([*EMULATOR, program, *args], cwd=cwd, stdin=subprocess.DEVNULL,
                              stdout=out, stderr=err, timeout=120)
        out.seek(0)
        err.seek(0)
        return done.returncode, out.read(), err.read()


def crlf(text):
    return text.replace("\n", "\r\n").encode("utf-8")


class RedirectedTest(unittest.TestCase):
    def folder(self, ranges):
        folder = Folder(ranges)
        self.addCleanup(folder.cleanup)
        return folder.path

    def test_a_report_in_a_file_is_plain_utf8(self):
        folder = self.folder("10.0.0.0/8\nx\n")
        code, out, err = run(CHECK, "--address", "203.0.113.7", cwd=folder)
        self.assertEqual((code, err), (1, b""))
        # First which file is checked and why, with the folder's own path.
        choice, _, report = out.partition(crlf("\n\n"))
        self.assertTrue(choice.startswith(b"Korvalin.txt: "), choice)
        self.assertEqual(choice.split(b"\r\n")[1], crlf(
            "  the current folder's, as korvalin started in this folder reads it (korvalin-launch"
            " --where says what Korvalin started from the menu reads)").rstrip(b"\r\n"))
        self.assertEqual(report, crlf(
            "Range file Korvalin.txt:\n"
            "   1  \"10.0.0.0/8\"\n"
            "      block 10.0.0.0 to 10.255.255.255 (16777216 addresses)\n"
            "   2  \"x\"\n"
            "      Korvalin.txt:2: error: 'x' is not a valid floating point value.\n"
            "      Korvalin.txt:2: Korvalin stops loading here and shows this in its error box"
            " at start.\n"
            "      It then uses no block at all, not even those of line 1, and never reads the"
            " browser list: the window stays empty.\n"
            "  Korvalin.txt has 2 lines.\n"
            "\n"
            f"The window shows: 203.0.113.7  {OUTSIDE} (outside, red)\n"))

    def test_the_inside_verdict_in_a_file(self):
        folder = self.folder("10.0.0.0/8\n")
        code, out, _ = run(CHECK, "--address=10.1.2.3", cwd=folder)
        self.assertEqual(code, 0)
        self.assertTrue(out.endswith(crlf(
            f"\nThe window shows: 10.1.2.3  {INSIDE} (inside, green)\n")), out)
        self.assertNotIn(b"\x1b", out)

    def test_a_refusal_and_the_help_in_files(self):
        folder = self.folder("10.0.0.0/8\n")
        self.assertEqual(run(REGION, "--blocks", "0", cwd=folder), (2, b"", crlf(
            "korvalin-region: --blocks takes a number from 1 to 50 (Korvalin reads at most 50"
            " blocks), not \"0\" (try korvalin-region --help)\n")))
        self.assertEqual(run(CHECK, "--bogus", cwd=folder), (2, b"", crlf(
            "korvalin-check: unknown option --bogus (try korvalin-check --help)\n")))
        code, out, err = run(REGION, "--help", cwd=folder)
        self.assertEqual((code, err), (0, b""))
        self.assertTrue(out.startswith(crlf("usage: korvalin-region [--blocks N]")), out)
        self.assertEqual(out.count(b"\n"), out.count(b"\r\n"))

    def test_a_message_that_stops_the_run(self):
        folder = self.folder("")
        code, out, err = run(REGION, "-", cwd=folder)
        self.assertEqual((code, out), (2, b""))
        self.assertEqual(err, crlf("korvalin-region: no block, range or address in the input;"
                                   " nothing written\n"))


def console(folder, *command):
    """What a console of its own shows after `command` ran in `folder`: its
    exit code and the rows as (text, foreground digits)."""
    line = subprocess.list2cmdline(command)
    done = subprocess.run([*EMULATOR, WINTOOL, "console", windows_path(folder), line],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=180)
    lines = done.stdout.decode("utf-8").splitlines()
    if done.returncode != 0 or not lines or not lines[0].startswith("exit="):
        raise AssertionError(f"no console: {done.returncode} {done.stdout!r} {done.stderr!r}")
    rows = [(text[len("text="):], fore[len("fore="):]) for text, fore in zip(lines[1::2],
                                                                             lines[2::2])]
    return int(lines[0][len("exit="):]), rows


class ConsoleTest(unittest.TestCase):
    def setUp(self):
        if not os.environ.get("DISPLAY"):
            self.fail("DISPLAY is not set: run scripts/test-windows.sh")
        self.folder = self.scratch("10.0.0.0/8\nx\n")

    def scratch(self, ranges):
        folder = Folder(ranges)
        self.addCleanup(folder.cleanup)
        return folder.path

    def colour_of(self, rows, word):
        """The foreground colours of `word` where the console shows it."""
        for text, fore in rows:
            at = text.find(word)
            if at >= 0:
                return {int(digit, 16) & 0x7 for digit in fore[at:at + len(word)]}
        self.fail(f"{word} is not on the console: {[text for text, _ in rows]}")

    def test_the_verdict_and_the_error_in_the_consoles_colours(self):
        code, rows = console(self.folder, windows_path(CHECK), "--address", "203.0.113.7")
        self.assertEqual(code, 1)
        shown = "\n".join(text for text, _ in rows)
        self.assertNotIn("\x1b", shown)
        self.assertNotIn("[0m", shown)
        self.assertNotIn("?", shown)
        self.assertIn(f"The window shows: 203.0.113.7  {OUTSIDE} (outside, red)", shown)
        self.assertEqual(self.colour_of(rows, OUTSIDE), {RED})
        self.assertEqual(self.colour_of(rows, "error:"), {RED})
        # The rest keeps the console's own colour.
        plain = self.colour_of(rows, "The window shows:")
        self.assertEqual(len(plain), 1)
        self.assertNotIn(RED, plain)

        code, rows = console(self.scratch("10.0.0.0/8\n"), windows_path(CHECK), "--address",
                             "10.1.2.3")
        self.assertEqual(code, 0)
        self.assertEqual(self.colour_of(rows, INSIDE), {GREEN})

    def test_a_refusal_reads_on_the_console(self):
        code, rows = console(self.folder, windows_path(REGION), "--blocks", "0")
        self.assertEqual(code, 2)
        self.assertIn("korvalin-region: --blocks takes a number from 1 to 50",
                      "\n".join(text for text, _ in rows))


if __name__ == "__main__":
    unittest.main(verbosity=2)
