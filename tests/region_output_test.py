"""Where korvalin-region writes, as a person runs it: `--output FILE` (or
`-o FILE`) replaces the range file only once the new one is whole, on exit
0 or 1, keeping its mode and owner; a run that fails for any reason, out of
memory too, leaves it as it was, with nothing of the run left beside it;
and an input that is the output, by any name or as standard input or
output, is refused before anything is read or written.

    KORVALIN_REGION_BIN=build/tools/region/korvalin-region /usr/bin/python3 tests/region_output_test.py
"""

import os
import random
import resource
import subprocess
import sys
import tempfile
import unittest

BINARY = os.path.abspath(os.environ["KORVALIN_REGION_BIN"]) if os.environ.get("KORVALIN_REGION_BIN") else ""

OLD = b"192.168.0.0/16\n"
OFFICE = b"# office\n10.20.0.0/16\n10.21.0.0-10.21.3.255\n"
OFFICE_FILE = b"10.20.0.0/16\n10.21.0.0/22\n"


class RegionOutputTest(unittest.TestCase):
    def setUp(self):
        if not BINARY:
            self.skipTest("KORVALIN_REGION_BIN is not set")
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def write(self, name, data, mode=0o644):
        with open(self.path(name), "wb") as f:
            f.write(data)
        os.chmod(self.path(name), mode)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run_region(self, *args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, limit=None):
        def limited():
            if limit:
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        return subprocess.run([BINARY, *args], stdin=stdin, stdout=stdout,
                              stderr=subprocess.PIPE, cwd=self.dir.name, timeout=120,
                              preexec_fn=limited)

    def assert_nothing_left_beside(self, *names):
        self.assertEqual(sorted(os.listdir(self.dir.name)), sorted(names))

    def test_a_run_replaces_the_file_only_when_it_writes_one(self):
        # (what, input, arguments, exit code, the file after, a piece of stderr)
        cases = [
            ("exact", OFFICE, [], 0, OFFICE_FILE, b"exactly the region"),
            ("approximation", b"10.0.0.0/24\n10.0.2.0/25\n", ["--blocks", "1"], 1,
             b"10.0.0.0/24\n", b"left outside: 128 addresses"),
            ("short option", OFFICE, ["-q"], 0, OFFICE_FILE, b""),
            ("bad line", b"10.0.0.0/8\n10.1.2.3/8\n", [], 2, OLD, b"office.txt:2: "),
            ("no address", b"ripencc|SE|ipv4|10.0.0.0|256|20200101|allocated\n",
             ["--country", "NO"], 2, OLD, b"no block, range or address"),
            ("delegated record without a country",
             b"ripencc|SE|ipv4|10.0.0.0|256|20200101|allocated\n", [], 2, OLD, b"--country"),
            ("a UTF-16 file", b"\xff\xfe" + "10.0.0.0/8\r\n".encode("utf-16-le"), [], 2, OLD,
             b"office.txt: is UTF-16 text"),
        ]
        for what, office, args, code, after, says in cases:
            with self.subTest(what):
                self.write("Korvalin.txt", OLD, 0o640)
                self.write("office.txt", office)
                option = "-o" if what == "short option" else "--output"
                done = self.run_region(*args, option, "Korvalin.txt", "office.txt")
                self.assertEqual(done.returncode, code, done.stderr)
                self.assertEqual(done.stdout, b"")
                self.assertIn(says, done.stderr)
                self.assertEqual(self.read("Korvalin.txt"), after)
                self.assertEqual(os.stat(self.path("Korvalin.txt")).st_mode & 0o777, 0o640)
                self.assert_nothing_left_beside("Korvalin.txt", "office.txt")

    def test_a_new_file_gets_the_mode_of_any_new_file(self):
        self.write("office.txt", OFFICE)
        old_mask = os.umask(0o027)
        try:
            done = self.run_region("--output=Korvalin.txt", "office.txt")
        finally:
            os.umask(old_mask)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.read("Korvalin.txt"), OFFICE_FILE)
        self.assertEqual(os.stat(self.path("Korvalin.txt")).st_mode & 0o777, 0o640)

    def test_the_owner_and_a_symbolic_link_stay(self):
        self.write("office.txt", OFFICE)
        os.mkdir(self.path("shared"))
        self.write("shared/Korvalin.txt", OLD, 0o664)
        os.symlink("shared/Korvalin.txt", self.path("Korvalin.txt"))
        if os.geteuid() == 0:
            os.chown(self.path("shared/Korvalin.txt"), 65534, 65534)
        done = self.run_region("-o", "Korvalin.txt", "office.txt")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(os.path.islink(self.path("Korvalin.txt")))
        self.assertEqual(self.read("shared/Korvalin.txt"), OFFICE_FILE)
        status = os.stat(self.path("shared/Korvalin.txt"))
        self.assertEqual(status.st_mode & 0o777, 0o664)
        if os.geteuid() == 0:
            self.assertEqual((status.st_uid, status.st_gid), (65534, 65534))
        self.assertEqual(os.listdir(self.path("shared")), ["Korvalin.txt"])

    def test_an_input_that_is_the_output_is_refused(self):
        # (what, arguments, standard input, standard output): the names
        # are opened as a shell would open them.
        cases = [
            ("the same name", ["-o", "office.txt", "office.txt"], None, None),
            ("another name", ["-o", "./office.txt", "other.txt", "office.txt"], None, None),
            ("a hard link", ["-o", "link.txt", "office.txt"], None, None),
            ("standard input", ["-o", "office.txt"], "office.txt", None),
            ("standard input as -", ["-o", "office.txt", "other.txt", "-"], "office.txt", None),
            ("standard output, 1<>", ["office.txt"], None, "office.txt"),
            ("standard output, stdin", [], "office.txt", "office.txt"),
        ]
        for what, args, stdin, stdout in cases:
            with self.subTest(what):
                self.write("office.txt", OFFICE)
                self.write("other.txt", b"10.9.0.0/16\n")
                if os.path.exists(self.path("link.txt")):
                    os.unlink(self.path("link.txt"))
                os.link(self.path("office.txt"), self.path("link.txt"))
                with open(self.path(stdin or "other.txt"), "rb") as given_in, \
                        open(self.path(stdout or "out.txt"), "r+b" if stdout else "wb") as out:
                    done = self.run_region(*args, stdin=given_in if stdin else subprocess.DEVNULL,
                                           stdout=out)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(b"; nothing written", done.stderr)
                self.assertRegex(done.stderr, rb"is also (the output|standard output)")
                self.assertEqual(self.read("office.txt"), OFFICE)

    def test_the_shells_truncation_is_told(self):
        # `korvalin-region office.txt > office.txt`: the shell empties the
        # list before the program starts; it says why instead of "no block".
        self.write("office.txt", OFFICE)
        with open(self.path("office.txt"), "wb") as out:
            done = self.run_region("office.txt", stdout=out)
        self.assertEqual(done.returncode, 2)
        self.assertIn(b"office.txt is also standard output", done.stderr)
        self.assertIn(b"--output", done.stderr)

    def test_out_of_memory_is_a_message_and_leaves_the_file(self):
        if "ASAN_OPTIONS" in os.environ:
            self.skipTest("AddressSanitizer reserves more address space than any limit here")
        # A million scattered addresses need far more than 48 MiB.
        rng = random.Random(5)
        lines = "".join("%d.%d.%d.%d\n" % tuple(rng.getrandbits(8) for _ in range(4))
                        for _ in range(1_000_000))
        self.write("scattered.txt", lines.encode())
        self.write("Korvalin.txt", OLD)
        done = self.run_region("-o", "Korvalin.txt", "scattered.txt", limit=48 << 20)
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertEqual(done.stderr, b"korvalin-region: out of memory for this region; "
                                      b"nothing written\n")
        self.assertEqual(self.read("Korvalin.txt"), OLD)
        self.assert_nothing_left_beside("Korvalin.txt", "scattered.txt")

    def test_an_output_that_cannot_be_written_stops_the_run_at_once(self):
        self.write("office.txt", OFFICE)
        done = self.run_region("-o", "missing/Korvalin.txt", "office.txt")
        self.assertEqual(done.returncode, 2)
        self.assertIn(b"missing/Korvalin.txt: cannot be written beside it: No such file",
                      done.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
