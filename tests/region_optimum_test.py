"""korvalin-region as a program, on random regions of the whole IPv4 space,
against a second implementation of the optimum written here: for every
instance, the blocks it writes must cost exactly the least that this one
finds, with the fewest blocks, and its report and exit code must say so.
Also the input errors that stop it with nothing written.

    KORVALIN_REGION_BIN=build/tools/region/korvalin-region /usr/bin/python3 tests/region_optimum_test.py
"""

import bisect
import os
import random
import re
import subprocess
import sys
import tempfile
import unittest
from functools import lru_cache

BINARY = os.environ.get("KORVALIN_REGION_BIN", "")
SPACE = 1 << 32
LINE = re.compile(r"^(\d+)\.(\d+)\.(\d+)\.(\d+)/(\d{1,2})$")


def quad(address):
    return ".".join(str(address >> shift & 255) for shift in (24, 16, 8, 0))


def union(runs):
    """Sorted, apart, not touching [begin, end) runs."""
    merged = []
    for begin, end in sorted(runs):
        if merged and begin <= merged[-1][1]:
            merged[-1][1] = max(merged[-1][1], end)
        else:
            merged.append([begin, end])
    return [tuple(run) for run in merged]


def size(runs):
    return sum(end - begin for begin, end in runs)


def minus(a, b):
    """Addresses of runs a not in runs b, by sweeping the boundaries."""
    points = sorted({p for run in a + b for p in run})
    rest = []
    for lo, hi in zip(points, points[1:]):
        mid_in = lambda runs: any(begin <= lo < end for begin, end in runs)  # noqa: E731
        if mid_in(a) and not mid_in(b):
            rest.append((lo, hi))
    return union(rest)


class Optimum:
    """The least cost of at most n blocks, top down over the prefixes: a
    prefix is either written whole, or its two halves are solved apart and
    the budget shared between them in every way."""

    def __init__(self, runs, n, a, b):
        self.runs, self.n, self.a, self.b = runs, n, a, b
        self.begins = [begin for begin, _ in runs]
        self.before = [0]  # addresses of the runs before each
        for begin, end in runs:
            self.before.append(self.before[-1] + end - begin)

    def inside(self, lo, hi):
        """Addresses of the set in [lo, hi)."""
        def upto(x):  # addresses of the set below x
            i = bisect.bisect_right(self.begins, x) - 1
            if i < 0:
                return 0
            begin, end = self.runs[i]
            return self.before[i] + min(x, end) - begin
        return upto(hi) - upto(lo)

    @lru_cache(maxsize=None)
    def costs(self, base, bits):
        """[least cost with at most k blocks inside base/(32-bits) for k in 0..n]."""
        block = 1 << bits
        held = self.inside(base, base + block)
        if held == 0:
            return (0,) * (self.n + 1)
        whole = self.a * (block - held)
        if held == block or bits == 0:
            return (self.b * held,) + (whole,) * self.n
        left = self.costs(base, bits - 1)
        right = self.costs(base + block // 2, bits - 1)
        result = [self.b * held]
        for k in range(1, self.n + 1):
            result.append(min([whole] + [left[j] + right[k - j] for j in range(k + 1)]))
        return tuple(result)

    def best(self):
        """(least cost, fewest blocks that reach it)."""
        costs = self.costs(0, 32)
        k = min(k for k in range(self.n + 1) if costs[k] == costs[self.n])
        return costs[self.n], k


def exact_count(runs):
    count = 0
    for begin, end in runs:
        while begin < end:
            step = 1
            while begin % (step * 2) == 0 and begin + step * 2 <= end:
                step *= 2
            begin += step
            count += 1
    return count


def random_region(rng):
    """(files {name: text}, runs) in every form the tool reads, over the
    whole space, with a country's delegated file among them."""
    runs, office, records = [], ["# office subnets"], []
    for _ in range(rng.randint(1, 30)):
        form = rng.choice(("block", "range", "address", "record"))
        if form == "block":
            prefix = rng.randint(max(0, 8 if rng.random() < 0.95 else 0), 32)
            base = rng.randrange(SPACE) >> (32 - prefix) << (32 - prefix) if prefix else 0
            runs.append((base, base + (1 << (32 - prefix))))
            office.append(f"{quad(base)}/{prefix}")
        elif form == "range":
            first = rng.randrange(SPACE)
            last = min(SPACE - 1, first + rng.randrange(1 << rng.randint(0, 24)))
            runs.append((first, last + 1))
            office.append(f"  {quad(first)} - {quad(last)}  # a range")
        elif form == "address":
            address = rng.randrange(SPACE)
            runs.append((address, address + 1))
            office.append(quad(address))
        else:
            start = rng.randrange(SPACE)
            count = min(SPACE - start, rng.randint(1, 1 << rng.randint(0, 22)))
            runs.append((start, start + count))
            records.append(f"ripencc|XX|ipv4|{quad(start)}|{count}|20200101|"
                           f"{rng.choice(('allocated', 'assigned'))}")
            # Another country's record and another type are passed over.
            records.append(f"ripencc|YY|ipv4|{quad(start)}|{count}|20200101|allocated")
            records.append("ripencc|XX|asn|64512|1|20200101|allocated")
    delegated = ["2|ripencc|20240101|%d|19830705|20240101|+0100" % len(records),
                 "ripencc|*|ipv4|*|%d|summary" % len(records)] + records
    return {"office.txt": "\r\n".join(office) + "\r\n",
            "delegated": "\n".join(delegated) + "\n"}, union(runs)


def run(args, stdin=""):
    return subprocess.run([BINARY, *args], input=stdin.encode(), capture_output=True,
                          timeout=60)


class RegionOptimumTest(unittest.TestCase):
    def setUp(self):
        if not os.access(BINARY, os.X_OK):
            raise AssertionError(f"no program at {BINARY!r}; set KORVALIN_REGION_BIN")
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def write(self, files):
        paths = []
        for name, text in files.items():
            path = os.path.join(self.dir.name, name)
            with open(path, "w", newline="") as f:
                f.write(text)
            paths.append(path)
        return paths

    def written_blocks(self, stdout):
        text = stdout.decode("ascii")
        self.assertNotIn("\r", text)
        self.assertNotIn("\n\n", text)
        self.assertTrue(text == "" or text.endswith("\n"))
        blocks = []
        for line in text.splitlines():
            match = LINE.match(line)
            self.assertTrue(match, f"not a block line: {line!r}")
            octets, prefix = [int(x) for x in match.groups()[:4]], int(match.group(5))
            self.assertTrue(all(o <= 255 for o in octets) and prefix <= 32, line)
            base = octets[0] << 24 | octets[1] << 16 | octets[2] << 8 | octets[3]
            self.assertEqual(base % (1 << (32 - prefix)), 0, f"{line} is not aligned")
            blocks.append((base, base + (1 << (32 - prefix))))
        return blocks

    def test_random_regions_cost_the_least_a_second_implementation_finds(self):
        rng = random.Random(23)
        for instance in range(60):
            files, region = random_region(rng)
            n = rng.choice((1, 2, 3, 5, 8, 12, rng.randint(1, 50)))
            a, b = rng.randint(1, 20), rng.randint(1, 20)
            with self.subTest(instance=instance, n=n, a=a, b=b):
                paths = self.write(files)
                done = run(["--blocks", str(n), "--country", "xx",
                            "--false-inside-weight", str(a), "--false-outside-weight", str(b),
                            *paths])
                report = done.stderr.decode()
                blocks = self.written_blocks(done.stdout)
                covered = union(blocks)
                self.assertEqual(size(covered), sum(e - s for s, e in blocks), "blocks overlap")
                called_inside, left_outside = minus(covered, region), minus(region, covered)
                cost = a * size(called_inside) + b * size(left_outside)
                least, fewest = Optimum(region, n, a, b).best()
                self.assertEqual(cost, least, report)
                self.assertEqual(len(blocks), fewest, report)
                self.assertEqual(done.returncode, 0 if least == 0 else 1, report)
                self.assertIn(f"written exactly it takes {exact_count(region)} block", report)
                if least:
                    self.assertIn(f"wrongly: {least}.", report)
                    for what, pieces in (("called inside", called_inside),
                                         ("left outside", left_outside)):
                        told = f"{size(pieces)} address" if pieces else "none"
                        self.assertIn(f"{what}: {told}", report)

    def test_a_bad_line_writes_nothing_and_names_file_and_line(self):
        paths = self.write({"good.txt": "10.0.0.0/8\n", "bad.txt": "# fine\n10.0.0.0/8\n10.1.2.3/16\n"})
        cases = [
            (["--blocks", "4", *paths], f"{paths[1]}:3: 10.1.2.3 is not the first address"),
            ([paths[0], "-"], "(standard input):1: a delegated statistics record: say which"),
            (["--country", "XX", paths[0], os.path.join(self.dir.name, "missing")],
             "missing: cannot be opened"),
            (["--blocks", "60"], "--blocks takes a number from 1 to 50"),
        ]
        for args, says in cases:
            with self.subTest(args=args):
                done = run(args, stdin="ripencc|XX|ipv4|10.0.0.0|256|20200101|allocated\n")
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, b"")
                self.assertIn(says, done.stderr.decode())

    def test_an_input_that_names_no_address_is_refused(self):
        for args, stdin, says in ((["--country", "ZZ"],
                                   "ripencc|XX|ipv4|10.0.0.0|256|20200101|allocated\n",
                                   "no allocated or assigned ipv4 record of country ZZ"),
                                  ([], "# nothing\n\n", "no block, range or address")):
            with self.subTest(says=says):
                done = run(args, stdin)
                self.assertEqual((done.returncode, done.stdout), (2, b""))
                self.assertIn(says, done.stderr.decode())

    def test_quiet_drops_the_report_but_not_the_file(self):
        done = run(["--quiet", "--blocks", "1"], "10.0.0.0/24\n10.0.2.0/24\n")
        self.assertEqual((done.returncode, done.stderr), (1, b""))
        self.assertEqual(len(self.written_blocks(done.stdout)), 1)


if __name__ == "__main__":
    sys.setrecursionlimit(10000)
    unittest.main(verbosity=2)
