#!/usr/bin/python3
"""The tab-switch bench: real browsers with the extension and its native
host (the build installed into the desktop's home) beside the real program on a private Xvfb desktop (tests/e2e's
Desktop), in a private network namespace (it re-runs itself through
tests/private_net/run.sh when started outside one).

For each browser: the time from a tab switch (the command to the browser
sent) to the window showing the new page's server, read as a screen reader
reads it, over N switches between two tabs whose servers differ; the
switches fall at random moments of the program's one-second tick, so the
figures include the wait for the next tick (the floor: up to 1000 ms, 500 ms
on average). Then the host's CPU time and wake-ups over a quiet spell with
no browser events: while Korvalin asks it once a tick, and with Korvalin
closed (the floor there: none).

    tab_switch.py [--build DIR] [--browser firefox|chromium|both] [--switches N]
                  [--quiet-seconds S]
"""

import os
import random
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_bench import SERVICES, nearest_rank, parse_options, start  # noqa: E402
from proc_stats import Snapshot  # noqa: E402

POLL_SECONDS = 0.005


def main():
    options = parse_options(__doc__, lambda parser: (
        parser.add_argument("--switches", type=int, default=20),
        parser.add_argument("--quiet-seconds", type=float, default=60.0),
    ))
    families = start(options, __file__)
    print(f"tab switch to verdict, {options.switches} switches; host over "
          f"{options.quiet_seconds:g} s without browser events")
    for family in families:
        report(family, run(family, options))


def run(family, options):
    from desktop import Desktop, MARKER
    from extension_browsers import ChromiumMoves, FirefoxMoves
    from extension_case import FIRST, HOST_PROGRAM, RANGES, SECOND, Installed
    from korvalin import Korvalin
    from pages import PageServers
    from processes import programs_marked
    from waiting import wait_until

    with Desktop() as desktop:
        pages = PageServers({(p.address, p.path): p.title for p in (FIRST, SECOND)},
                            names={p.address: p.name for p in (FIRST, SECOND)})
        try:
            app = Korvalin(desktop, {"Korvalin.txt": RANGES,
                                     "browsers.txt": f"{SERVICES[family]}\n"}).start()
            app.status_window()
            installed = Installed(desktop)
            browser = FirefoxMoves(desktop, installed) if family == "firefox" else \
                ChromiumMoves(desktop, installed, headless=True)
            tabs = {FIRST.address: browser.current_tab(),
                    SECOND.address: browser.open_tab(SECOND.url)}
            app.wait_label_texts((SECOND.address, SECOND.verdict), 30)
            [(host, _)] = wait_until(
                lambda: programs_marked(MARKER, desktop.dir, HOST_PROGRAM), 10,
                what="the host")

            latencies = []
            shown = SECOND.address
            for _ in range(options.switches):
                # A random moment of the tick for each switch.
                time.sleep(random.uniform(0.2, 1.2))
                shown = FIRST.address if shown == SECOND.address else SECOND.address
                started = time.monotonic()
                browser.show_tab(tabs[shown])
                while app.label_texts()[0] != shown:
                    if time.monotonic() - started > 30:
                        raise AssertionError(f"the window did not show {shown}")
                    time.sleep(POLL_SECONDS)
                latencies.append(time.monotonic() - started)

            asked = quiet(host, options.quiet_seconds)
            app.close()
            alone = quiet(host, options.quiet_seconds)
            browser.quit()
        finally:
            pages.close()
    return latencies, asked, alone


def quiet(pid, seconds):
    """(CPU ms, voluntary wake-ups) of `pid` over `seconds` of quiet."""
    before = Snapshot(pid)
    time.sleep(seconds)
    after = Snapshot(pid)
    return (after.cpu_ns - before.cpu_ns) / 1e6, after.voluntary - before.voluntary


def report(family, figures):
    latencies, (asked_cpu, asked_wakeups), (alone_cpu, alone_wakeups) = figures
    ms = [s * 1000 for s in latencies]
    print(f"\n{family}")
    print(f"  switch to window:  median {statistics.median(ms):6.0f} ms   "
          f"p95 {nearest_rank(ms, 0.95):6.0f} ms   min {min(ms):6.0f}   max {max(ms):6.0f}"
          f"   (floor: the tick, <= 1000 ms, 500 ms on average)")
    print(f"  host, Korvalin asking once a tick:  CPU {asked_cpu:7.2f} ms   "
          f"wake-ups {asked_wakeups}")
    print(f"  host, nobody asking:                CPU {alone_cpu:7.2f} ms   "
          f"wake-ups {alone_wakeups}   (floor: none)")


if __name__ == "__main__":
    main()
