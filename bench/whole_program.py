#!/usr/bin/python3
"""The whole-program bench: the real program beside floor-window, the
smallest Qt 6 window of its size, in the same run on one private Xvfb
desktop (tests/e2e's Desktop), measured from outside with /proc,
/usr/bin/time -v and X map events only.

Run it inside tests/private_net/run.sh, so that the page's host resolves
from the test hosts file and no lookup leaves the machine; scripts/bench.sh
does so.

    whole_program.py [--build DIR] [--startups N] [--idle-seconds S] [--soak-ticks N]
"""

import argparse
import os
import re
import signal
import statistics
import sys
import time

_HERE = os.path.dirname(os.path.abspath(__file__))
_REPO = os.path.dirname(_HERE)
sys.path.insert(0, os.path.join(_REPO, "tests", "e2e"))
sys.path.insert(0, _HERE)

from desktop import Desktop  # noqa: E402
from korvalin import write_files  # noqa: E402
from map_watch import MapWatch  # noqa: E402
from proc_stats import Snapshot  # noqa: E402

LIVE_SERVICE = "BenchBrowser"
PAGE = '"http://inside.korvalin.test/index.html","Inside"'
# Four more listed browsers that nobody offers and that are no program.
ABSENT = [f"korvalin-bench-absent-{i}" for i in range(1, 5)]
# A listed name that is a program, one that ends at once.
LAUNCHER = "korvalin-bench-launcher"
REGION = "".join(f"10.{i}.0.0/16\n" for i in range(49)) + "192.168.0.0/16\n"
# Not what the bench measures: the accessibility bridge's own work.
QUIET = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": None}


def main():
    options = parse_options()
    if "inside.korvalin.test" not in open("/etc/hosts").read():
        sys.exit("whole_program.py: run it inside tests/private_net/run.sh (see scripts/bench.sh)")
    programs = Programs(options.build)
    with Desktop() as desktop:
        browser = desktop.spawn([programs.fake_browser, "--service", LIVE_SERVICE, "--reply", PAGE],
                                name="browser")
        browser.wait_for_line("ready")
        bench = WholeProgramBench(desktop, programs, browser)
        try:
            startup = bench.startup(options.startups)
            idle = bench.idle(options.idle_seconds)
            soak = bench.soak(options.soak_ticks)
            soak_start = bench.soak(options.soak_ticks, starts_program=True)
        finally:
            bench.watch.close()
    report(options, startup, idle, soak, soak_start)


def parse_options():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(_REPO, "build"))
    parser.add_argument("--startups", type=int, default=9)
    parser.add_argument("--idle-seconds", type=float, default=60.0)
    parser.add_argument("--soak-ticks", type=int, default=10000)
    return parser.parse_args()


class Programs:
    def __init__(self, build):
        build = os.path.abspath(build)
        self.korvalin = os.path.join(build, "src", "korvalin")
        self.soak = os.path.join(build, "bench", "korvalin-soak")
        self.floor = os.path.join(build, "bench", "floor-window")
        self.fake_browser = os.path.join(build, "tools", "fake-browser", "fake-browser")
        for path in (self.korvalin, self.soak, self.floor, self.fake_browser):
            if not os.access(path, os.X_OK):
                sys.exit(f"whole_program.py: no program at {path}; build first")


class WholeProgramBench:
    def __init__(self, desktop, programs, browser):
        self.desktop = desktop
        self.programs = programs
        self.browser = browser
        self.watch = MapWatch(desktop.display)
        self._dirs = 0

    def workdir(self, listed, names=None):
        """A working directory with the range file and the live browser
        followed by `listed` - 1 absent ones, or by `names`."""
        self._dirs += 1
        path = self.desktop.make_dir(f"work-{self._dirs}")
        names = [LIVE_SERVICE] + (names if names is not None else ABSENT[:listed - 1])
        write_files(path, {"Korvalin.txt": REGION,
                           "browsers.txt": "".join(f"{n}\n" for n in names)})
        return path

    def start(self, argv, cwd, name, env=None):
        process = self.desktop.spawn(argv, cwd=cwd, env={**QUIET, **(env or {})}, name=name)
        return process

    # -- start-up -------------------------------------------------------------

    def startup(self, runs):
        """Seconds from the start of the process to its window being mapped;
        the two programs take turns, after one unmeasured run each."""
        cwd = self.workdir(5)
        times = {"korvalin": [], "floor": []}
        for run in range(runs + 1):
            for name, argv in (("floor", [self.programs.floor]), ("korvalin", [self.programs.korvalin])):
                start = time.monotonic()
                process = self.start(argv, cwd, f"startup-{name}")
                mapped = self.watch.next_map_after(start)
                process.stop()
                if run > 0:
                    times[name].append(mapped - start)
        return times

    # -- idle -----------------------------------------------------------------

    def idle(self, seconds):
        """Resident memory after 5 s, then CPU and wake-ups over `seconds`
        of idle ticking, for the floor and the program with 1 and with 5
        listed browsers of which one answers. Each runs under
        /usr/bin/time -v, which adds what the children cost."""
        runs = {}
        for name, argv, listed in (("floor", [self.programs.floor], 5),
                                   ("korvalin-1", [self.programs.korvalin], 1),
                                   ("korvalin-5", [self.programs.korvalin], 5)):
            time_file = self.desktop.path(f"time-{name}.txt")
            wrapper = self.start(["/usr/bin/time", "-v", "-o", time_file] + argv,
                                 self.workdir(listed), name)
            runs[name] = {"wrapper": wrapper, "time_file": time_file}
        start = time.monotonic()
        for run in runs.values():
            run["pid"] = child_of(run["wrapper"].pid)
        self.watch_until(start + 5.0)
        for run in runs.values():
            run["at5"] = Snapshot(run["pid"])
        browser_before = Snapshot(self.browser.pid)
        self.watch_until(start + 5.0 + seconds)
        for run in runs.values():
            run["end"] = Snapshot(run["pid"])
        browser_after = Snapshot(self.browser.pid)
        for name, run in runs.items():
            # The program alone: time must live on to report its end.
            os.kill(run["pid"], signal.SIGTERM)
            run["wrapper"].wait_exit(10)
            run["time"] = parse_time_v(run["time_file"])
        return {"seconds": seconds, "runs": runs, "browser": (browser_before, browser_after)}

    def watch_until(self, moment):
        while time.monotonic() < moment:
            time.sleep(min(1.0, max(0.0, moment - time.monotonic())))

    # -- soak -----------------------------------------------------------------

    def soak(self, ticks, starts_program=False):
        """The program's bench build, ticking as fast as it goes with 5
        listed browsers of which one answers: the measure after 200 ticks,
        after `ticks` more, and 2.5 s later. With `starts_program`, the second listed
        name is a program on PATH that ends at once, so every tick starts
        it."""
        warmup = 200
        env = {"KORVALIN_BENCH_SOAK": f"{warmup},{warmup + ticks}"}
        names = None
        if starts_program:
            bin_dir = self.desktop.make_dir(f"bin-{self._dirs}")
            launcher = os.path.join(bin_dir, LAUNCHER)
            with open(launcher, "w") as f:
                f.write("#!/bin/sh\nexit 0\n")
            os.chmod(launcher, 0o755)
            env["PATH"] = bin_dir + ":" + os.environ.get("PATH", "/usr/bin:/bin")
            names = [LAUNCHER] + ABSENT[:3]
        process = self.start([self.programs.soak], self.workdir(5, names), "soak", env=env)
        process.wait_for_line("before", timeout=60)
        before, t0 = Snapshot(process.pid), time.monotonic()
        process.wait_for_line("after", timeout=3600)
        after, t1 = Snapshot(process.pid), time.monotonic()
        # Two ticks at the timer's own pace, after which programs started in
        # the fast ticks have ended and been collected.
        time.sleep(2.5)
        settled = Snapshot(process.pid)
        process.stop()
        return {"ticks": ticks, "before": before, "after": after, "settled": settled,
                "seconds": t1 - t0}


def child_of(pid, timeout=10.0):
    """The one child of `pid` (the program under /usr/bin/time)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            children = open(f"/proc/{pid}/task/{pid}/children").read().split()
        except OSError:
            children = []
        if children:
            return int(children[0])
        time.sleep(0.01)
    raise AssertionError(f"process {pid} started no child")


def parse_time_v(path):
    """What /usr/bin/time -v wrote: user and system seconds, maximum
    resident set in KiB, voluntary and involuntary context switches."""
    text = open(path).read()

    def number(label):
        match = re.search(re.escape(label) + r":\s*([0-9.]+)", text)
        return float(match.group(1)) if match else float("nan")

    return {"cpu_s": number("User time (seconds)") + number("System time (seconds)"),
            "max_rss_kib": number("Maximum resident set size (kbytes)"),
            "voluntary": number("Voluntary context switches"),
            "involuntary": number("Involuntary context switches")}


# -- the report -----------------------------------------------------------------


def report(options, startup, idle, soak, soak_start):
    print()
    print("Whole program, same run, same desktop (Xvfb 1024x768x24 + openbox)")
    print()
    floor_ms = statistics.median(startup["floor"]) * 1000
    korvalin_ms = statistics.median(startup["korvalin"]) * 1000
    print(f"Start-up to the window mapped, median of {options.startups} runs each:")
    print(f"  floor-window {floor_ms:7.1f} ms   korvalin {korvalin_ms:7.1f} ms   "
          f"ratio {korvalin_ms / floor_ms:.2f} (goal <= 1.2)")
    print(f"    floor runs:    {' '.join(f'{t * 1000:.1f}' for t in startup['floor'])}")
    print(f"    korvalin runs: {' '.join(f'{t * 1000:.1f}' for t in startup['korvalin'])}")
    print()
    runs = idle["runs"]
    floor_rss = runs["floor"]["at5"].rss_kib
    print("Resident memory 5 s after start (VmRSS; PSS beside it):")
    for name, run in runs.items():
        s = run["at5"]
        print(f"  {name:11s} {s.rss_kib / 1024:6.1f} MiB  (PSS {s.pss_kib / 1024:5.1f} MiB)  "
              f"ratio {s.rss_kib / floor_rss:.2f}" + ("  (goal <= 1.1)" if name != "floor" else ""))
    print()
    seconds = idle["seconds"]
    print(f"Idle ticking over {seconds:g} s (one browser answers; the others listed are names "
          f"nobody offers):")
    floor_cpu = runs["floor"]["end"].cpu_ns - runs["floor"]["at5"].cpu_ns
    for name, run in runs.items():
        a, b = run["at5"], run["end"]
        cpu_ms = (b.cpu_ns - a.cpu_ns) / 1e6
        wakeups = (b.voluntary - a.voluntary) / seconds
        line = (f"  {name:11s} CPU {cpu_ms:7.1f} ms ({cpu_ms / seconds:5.2f} ms a tick)"
                f"  wake-ups {wakeups:5.2f}/s  ratio to floor {cpu_ms * 1e6 / max(floor_cpu, 1):6.1f}")
        print(line)
    b0, b1 = idle["browser"]
    print(f"  fake-browser CPU over the same time {(b1.cpu_ns - b0.cpu_ns) / 1e6:.1f} ms "
          f"(serves both programs)")
    print("  /usr/bin/time -v over the whole life (children included):")
    for name, run in runs.items():
        t = run["time"]
        print(f"    {name:11s} CPU {t['cpu_s']:.2f} s  max RSS {t['max_rss_kib'] / 1024:.1f} MiB  "
              f"voluntary switches {t['voluntary']:.0f}  involuntary {t['involuntary']:.0f}")
    print()
    report_soak(soak, "5 listed, one answers, the others are names nobody offers")
    print()
    report_soak(soak_start, f"5 listed, one answers, one ({LAUNCHER}) is a program that ends "
                "at once, so each tick starts it")


def report_soak(soak, what):
    before, after, settled = soak["before"], soak["after"], soak["settled"]
    per_tick_us = (after.cpu_ns - before.cpu_ns) / soak["ticks"] / 1000
    print(f"Soak: {soak['ticks']} ticks back to back in the bench build (korvalin-soak), {what}; "
          f"{soak['seconds']:.1f} s, {per_tick_us:.0f} us CPU a tick:")
    print(f"  {'':10s} {'before':>10s} {'after':>10s} {'2.5 s on':>10s}")
    for label, field in (("RSS KiB", "rss_kib"), ("fds", "fds"), ("children", "children"),
                         ("threads", "threads")):
        print(f"  {label:10s} {getattr(before, field):10d} {getattr(after, field):10d} "
              f"{getattr(settled, field):10d}")


if __name__ == "__main__":
    main()
