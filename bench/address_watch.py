#!/usr/bin/python3
"""The address-watch bench: real browsers with the extension and its native
host (the build installed into the desktop's home) beside the real program
on a private Xvfb desktop, in a private network namespace (it re-runs
itself through tests/private_net/run.sh when started outside one).

For each browser:
- the time from a page load (the command to the browser sent) to the
  window showing the address the browser reached: N loads in one tab,
  alternately of a page whose name the browser resolves elsewhere than the
  system (so only the address watch gives its address) and of another
  server's page; the loads fall at random moments of Korvalin's one-second
  tick (the floor: up to 1000 ms, 500 ms on average). It also counts the
  loads on which the window first showed Korvalin's own lookup of the name,
  before the browser's address came;
- the browser's CPU time (every process it started, the host among them)
  over M page loads, with the extension as built and with a copy that has
  no webRequest (no address watch), each in a browser of its own, in turn
  for R rounds.

    address_watch.py [--build DIR] [--browser firefox|chromium|both] [--loads N]
                     [--cpu-loads M] [--rounds R]
"""

import json
import os
import random
import shutil
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_bench import SERVICES, nearest_rank, parse_options, start  # noqa: E402

# Pages by their servers' addresses, which no name setting of the browser's
# changes (Firefox's network.dns.forceResolve changes every name).
FIRST_PAGE, SECOND_PAGE = "http://127.0.0.11/erste.html", "http://127.0.0.12/zweite.html"
TITLES = {FIRST_PAGE: "Erste Seite", SECOND_PAGE: "Zweite Seite"}
POLL_SECONDS = 0.005
# The name the browser is told to resolve elsewhere than the hosts file
# (Chromium --host-resolver-rules, Firefox network.dns.forceResolve), and
# where: only the browser's own address shows the second.
ELSEWHERE_NAME = "anders.pages.korvalin.test"
ELSEWHERE_BROWSER, ELSEWHERE_SYSTEM = "127.0.0.14", "127.0.0.15"
PERMISSIONS_WITHOUT_WATCH = {"webRequest", "proxy", "<all_urls>"}


def main():
    options = parse_options(__doc__, lambda parser: (
        parser.add_argument("--loads", type=int, default=20),
        parser.add_argument("--cpu-loads", type=int, default=100),
        parser.add_argument("--rounds", type=int, default=2),
    ))
    families = start(options, __file__)
    print(f"page load to the browser's address in the window, {options.loads} loads; browser CPU "
          f"over {options.cpu_loads} page loads with and without the address watch")
    for family in families:
        report(family, run(family, options))


class Pages:
    """Loads pages in one tab of either browser and waits for each."""

    def __init__(self, family, moves):
        self.family, self.moves = family, moves
        if family == "chromium":
            chromium = moves.chromium
            self.tab = chromium.pages()[0]["id"]
            self.endpoint = f"ws://127.0.0.1:{chromium.port}/devtools/page/{self.tab}"

    def load(self, url, title):
        from waiting import wait_until
        if self.family == "firefox":
            self.moves.firefox.navigate(url)  # returns once the page has loaded
            return
        chromium = self.moves.chromium
        chromium._command(self.endpoint, "Page.navigate", {"url": url})
        wait_until(lambda: any(p["id"] == self.tab and p["url"] == url and p["title"] == title
                               for p in chromium.pages()), 20, interval=0.02,
                   what=f"Chromium to load {url}")


# Where the extension's own work is done: the native host, and Chromium's
# extension process (its service worker); Firefox runs extensions in a
# content process that its command line does not tell apart.
# (Chromium writes each child's whole command line into its first word.)
PARTS = {"host": lambda line: line.split(" ")[0].endswith("korvalin-browser-host"),
         "extension process": lambda line: " --extension-process " in line}


def threads_cpu_seconds(pid):
    """CPU time of the threads `pid` runs now, to the nanosecond."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            total += int(open(f"/proc/{pid}/task/{task}/schedstat").read().split()[0])
        except OSError:
            pass  # a thread that ended meanwhile
    return total / 1e9


def browser_cpu_seconds(root):
    """CPU time of `root` and every process below it, the ones they have
    waited for included: in all, and for each of PARTS."""
    parents, times, argvs = {}, {}, {}
    ticks = os.sysconf("SC_CLK_TCK")
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            fields = open(f"/proc/{entry}/stat").read().rsplit(")", 1)[1].split()
            line = open(f"/proc/{entry}/cmdline").read().replace("\0", " ")
        except OSError:
            continue
        parents[int(entry)] = int(fields[1])
        times[int(entry)] = sum(int(fields[i]) for i in (11, 12, 13, 14)) / ticks
        argvs[int(entry)] = line
    totals = {"all": 0.0, **{part: 0.0 for part in PARTS}}
    stack = [root]
    while stack:
        pid = stack.pop()
        totals["all"] += times.get(pid, 0.0)
        for part, matches in PARTS.items():
            if pid in argvs and matches(argvs[pid]):
                try:
                    totals[part] += threads_cpu_seconds(pid)
                except OSError:
                    pass  # it ended meanwhile
        stack.extend(child for child, parent in parents.items() if parent == pid)
    return totals


def without_watch(desktop, installed, family):
    """A copy of the installed extension with no webRequest: no address watch."""
    source = installed.chromium_folder
    if family == "firefox":
        import zipfile
        source = desktop.make_dir("firefox-with-watch")
        with zipfile.ZipFile(installed.xpi) as xpi:
            xpi.extractall(source)
    copy = desktop.path(f"{family}-without-watch")
    shutil.copytree(source, copy)
    with open(os.path.join(copy, "manifest.json")) as f:
        manifest = json.load(f)
    manifest["permissions"] = [p for p in manifest["permissions"]
                               if p not in PERMISSIONS_WITHOUT_WATCH]
    manifest.pop("host_permissions", None)
    with open(os.path.join(copy, "manifest.json"), "w") as f:
        json.dump(manifest, f)
    return copy


def start_browser(desktop, installed, family, extension=None, name="first"):
    from extension_browsers import ChromiumMoves, FirefoxMoves
    if family == "firefox":
        moves = FirefoxMoves(desktop, installed, addon=extension, name=f"firefox-{name}")
        return moves, moves.firefox.process.pid
    flags = [f"--host-resolver-rules=MAP {ELSEWHERE_NAME} {ELSEWHERE_BROWSER}"]
    # The profile is the home's, where the host's manifest is: the port file
    # of a Chromium that ran there before would be taken for this one's.
    stale = os.path.join(installed.chromium_profile, "DevToolsActivePort")
    if os.path.exists(stale):
        os.remove(stale)
    moves = ChromiumMoves(desktop, installed, headless=True, flags=flags, folder=extension)
    return moves, moves.chromium.process.pid


def run(family, options):
    from address_network import Page as Served
    from address_network import WebServers
    from desktop import Desktop
    from extension_case import FIRST, SECOND, Installed
    from korvalin import Korvalin
    from pages import PageServers
    from waiting import wait_until

    elsewhere = f"http://{ELSEWHERE_NAME}/anders.html"
    with Desktop() as desktop:
        pages = PageServers({(p.address, p.path): p.title for p in (FIRST, SECOND)},
                            names={p.address: p.name for p in (FIRST, SECOND)})
        servers = WebServers({(address, 80): {"/anders.html": Served("Anders", address)}
                              for address in (ELSEWHERE_BROWSER, ELSEWHERE_SYSTEM)})
        try:
            ranges = f"{ELSEWHERE_BROWSER}/32\n"
            app = Korvalin(desktop, {"Korvalin.txt": ranges,
                                     "browsers.txt": f"{SERVICES[family]}\n"}).start()
            app.status_window()
            installed = Installed(desktop)

            moves, pid = start_browser(desktop, installed, family)
            tab = Pages(family, moves)
            tab.load(FIRST_PAGE, TITLES[FIRST_PAGE])
            targets = [(elsewhere, "Anders", ELSEWHERE_BROWSER),
                       (SECOND_PAGE, TITLES[SECOND_PAGE], SECOND.address)]
            tab.load(SECOND_PAGE, TITLES[SECOND_PAGE])
            try:
                wait_until(lambda: app.label_texts()[0] == SECOND.address, 30,
                           what=f"the window to show {SECOND.address}")
            except AssertionError as error:
                raise AssertionError(f"{error}; it shows {app.label_texts()}") from None
            latencies, own_lookup_first = [], 0
            for i in range(options.loads):
                time.sleep(random.uniform(0.2, 1.2))  # a random moment of the tick
                url, title, address = targets[i % 2]
                if family == "firefox":
                    # It names every server, literal addresses too: only for
                    # the one page.
                    moves.set_prefs({"network.dns.forceResolve":
                                     ELSEWHERE_BROWSER if url == elsewhere else ""})
                started = time.monotonic()
                tab.load(url, title)
                saw_lookup = False
                while (shown := app.label_texts()[0]) != address:
                    saw_lookup = saw_lookup or shown == ELSEWHERE_SYSTEM
                    if time.monotonic() - started > 30:
                        raise AssertionError(f"the window did not show {address}")
                    time.sleep(POLL_SECONDS)
                latencies.append(time.monotonic() - started)
                own_lookup_first += saw_lookup
            moves.quit()

            # With and without the watch in turn, each in a browser of its
            # own, so that a change in the machine's load falls on both.
            cpu = {"with": [], "without": []}
            plain = without_watch(desktop, installed, family)
            for round_number in range(options.rounds):
                for variant, extension in (("with", None), ("without", plain)):
                    moves, pid = start_browser(desktop, installed, family, extension,
                                               f"{variant}-{round_number}")
                    cpu[variant].append(cpu_over_loads(Pages(family, moves), pid,
                                                       options.cpu_loads, FIRST_PAGE,
                                                       SECOND_PAGE))
                    moves.quit()
            app.close()
        finally:
            pages.close()
            servers.close()
    return latencies, own_lookup_first, cpu


def page_title(url):
    return TITLES[url]


# Page loads, then a quiet spell, before the CPU is counted: a browser just
# started is busy with its own start for a while.
WARM_UP_LOADS = 10
WARM_UP_QUIET_SECONDS = 5.0


def cpu_over_loads(tab, pid, loads, first, second):
    for i in range(WARM_UP_LOADS):
        page = (first, second)[i % 2]
        tab.load(page, page_title(page))
    time.sleep(WARM_UP_QUIET_SECONDS)
    before = browser_cpu_seconds(pid)
    started = time.monotonic()
    for i in range(loads):
        page = (second, first)[i % 2]
        tab.load(page, page_title(page))
    after = browser_cpu_seconds(pid)
    return {part: after[part] - before[part] for part in after}, time.monotonic() - started


def report(family, figures):
    latencies, own_lookup_first, cpu = figures
    ms = [s * 1000 for s in latencies]
    print(f"\n{family}")
    print(f"  page load to the browser's address:  median {statistics.median(ms):6.0f} ms   "
          f"p95 {nearest_rank(ms, 0.95):6.0f} ms   min {min(ms):6.0f}   max {max(ms):6.0f}"
          f"   (floor: the tick, <= 1000 ms, 500 ms on average)")
    print(f"  loads whose window first showed Korvalin's own lookup: {own_lookup_first} of "
          f"{len(ms)}")
    for variant in ("with", "without"):
        rounds = "   ".join(f"{parts['all']:6.2f} s ({wall:5.1f} s of loading)"
                           for parts, wall in cpu[variant])
        print(f"  browser CPU over the page loads, {variant:7s} the address watch:  {rounds}")
    for part in ("all", *PARTS):
        total = {variant: sum(parts[part] for parts, _ in rounds)
                 for variant, rounds in cpu.items()}
        if not total["without"] and not total["with"]:
            continue
        change = f" ({(total['with'] / total['without'] - 1) * 100:+.1f} %)" \
            if total["without"] else ""
        print(f"  {part}, all rounds: with {total['with']:7.3f} s, without "
              f"{total['without']:7.3f} s, difference {total['with'] - total['without']:+7.3f} s"
              f"{change}")


if __name__ == "__main__":
    main()
