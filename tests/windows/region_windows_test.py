"""korvalin-region.exe under Wine, as a Windows user runs it in a console:
a list with CR LF line ends and a delegated file go in, and the range file
comes out with LF line ends alone (the console's text mode would add CRs),
with the report and the exit codes of the Linux build; --output replaces a
file only when the run writes one, and never an input.

    region_windows_test.py EMULATOR... PROGRAM.exe
"""

import os
import subprocess
import sys
import tempfile
import unittest

COMMAND = sys.argv[1:]
sys.argv[1:] = []


def run(*args, stdin=b""):
    return subprocess.run([*COMMAND, *args], input=stdin, capture_output=True, timeout=120)


class RegionWindowsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def write(self, name, data):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_a_list_and_a_delegated_file_make_an_lf_range_file(self):
        office = self.write("office.txt", b"# office\r\n10.20.0.0/16\r\n10.21.0.0-10.21.3.255\r\n")
        delegated = self.write("delegated", b"2|ripencc|20240101|2|19830705|20240101|+0100\n"
                                            b"ripencc|*|ipv4|*|2|summary\n"
                                            b"ripencc|SE|ipv4|192.0.2.0|256|20200101|assigned\n"
                                            b"ripencc|NO|ipv4|198.51.100.0|256|20200101|assigned\n")
        done = run("--country", "SE", office, delegated)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, b"10.20.0.0/16\n10.21.0.0/22\n192.0.2.0/24\n")
        self.assertIn(b"Read 3 ranges; passed over 1 delegated record", done.stderr)

    def test_an_approximation_from_standard_input(self):
        done = run("--blocks", "1", stdin=b"10.0.0.0/24\r\n10.0.2.0/24\r\n")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(len(done.stdout.splitlines()), 1)
        self.assertNotIn(b"\r", done.stdout)
        self.assertIn(b"in the region, left outside: 256 addresses in 1 piece", done.stderr)

    def test_a_bad_line_writes_nothing(self):
        bad = self.write("bad.txt", b"10.0.0.0/8\r\n10.1.2.3/8\r\n")
        done = run(bad)
        self.assertEqual((done.returncode, done.stdout), (2, b""))
        self.assertIn(b"bad.txt:2: 10.1.2.3 is not the first address", done.stderr)

    def test_output_replaces_the_file_only_when_it_writes_one(self):
        old = b"192.168.0.0/16\n"
        target = self.write("Korvalin.txt", old)
        os.chmod(target, 0o444)  # read-only, which stays so
        office = self.write("office.txt", b"10.20.0.0/16\r\n")
        bad = self.write("bad.txt", b"10.1.2.3/8\r\n")
        done = run("-o", target, bad)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn(b"nothing written", done.stderr)
        with open(target, "rb") as f:
            self.assertEqual(f.read(), old)
        done = run("--output", target, office)
        self.assertEqual((done.returncode, done.stdout), (0, b""), done.stderr)
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"10.20.0.0/16\n")
        self.assertFalse(os.stat(target).st_mode & 0o222, "no longer read-only")
        self.assertEqual(sorted(os.listdir(self.dir.name)), ["Korvalin.txt", "bad.txt", "office.txt"])

    def test_an_input_that_is_the_output_is_refused(self):
        office = self.write("office.txt", b"10.20.0.0/16\r\n")
        done = run("-o", office, office)
        self.assertEqual(done.returncode, 2)
        self.assertIn(b"is also the output", done.stderr)
        # In a console, where ">>" hands the list over as standard output
        # without emptying it first (a Unix file given to Wine as one is
        # no file that Windows can ask about).
        program = "Z:" + os.path.abspath(COMMAND[-1]).replace("/", "\\")
        done = subprocess.run([*COMMAND[:-1], "cmd", "/c", f"{program} office.txt >>office.txt"],
                              cwd=self.dir.name, capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertIn(b"is also standard output", done.stderr)
        with open(office, "rb") as f:
            self.assertEqual(f.read(), b"10.20.0.0/16\r\n")

    def test_help(self):
        done = run("--help")
        self.assertEqual(done.returncode, 0)
        self.assertTrue(done.stdout.startswith(b"usage: korvalin-region"), done.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
