#!/usr/bin/python3
"""korvalin-region as a whole process on the inputs that cost it most: N
addresses scattered at random over the whole IPv4 space (each its own run
of the region, the most separate runs a list of N lines can name), and the
same N lines naming one address again and again (one run). Prints the
maximum resident set and the time of each run, as /usr/bin/time tells
them: the first grows with the region's runs, the second stays flat.

    region_memory.py [--build DIR] [--addresses N]
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile


def scattered(path, count):
    rng = random.Random(1)
    with open(path, "w") as f:
        for _ in range(count):
            a = rng.getrandbits(32)
            f.write(f"{a >> 24}.{a >> 16 & 255}.{a >> 8 & 255}.{a & 255}\n")


def repeated(path, count):
    with open(path, "w") as f:
        f.write("10.1.2.3\n" * count)


def measure(program, path):
    """(exit code, maximum resident set in MiB, seconds of wall, user,
    system), as /usr/bin/time reads them of its own child: a child of this
    process would count the interpreter's pages it had before its exec."""
    done = subprocess.run(["/usr/bin/time", "-f", "%x %M %e %U %S", program, "-q", path],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    code, rss_kib, wall, user, system = done.stderr.splitlines()[-1].split()
    return int(code), int(rss_kib) / 1024, float(wall), float(user), float(system)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--addresses", type=int, default=10_000_000)
    args = parser.parse_args()
    program = os.path.join(args.build, "tools", "region", "korvalin-region")
    print(f"korvalin-region on {args.addresses:,} lines")
    print(f"{'input':<22} {'exit':>4} {'max RSS MiB':>12} {'wall s':>7} {'user s':>7} "
          f"{'sys s':>6}")
    with tempfile.TemporaryDirectory() as scratch:
        for name, make in (("one address repeated", repeated), ("scattered addresses", scattered)):
            path = os.path.join(scratch, "list.txt")
            make(path, args.addresses)
            code, rss, wall, user, system = measure(program, path)
            print(f"{name:<22} {code:>4} {rss:>12.1f} {wall:>7.2f} {user:>7.2f} {system:>6.2f}")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
