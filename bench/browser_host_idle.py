#!/usr/bin/python3
"""The browser host's cost while the browser is quiet: CPU time and
wake-ups (context switches, all threads, from /proc) over a stretch with no
browser event, for a host nobody asks and for a host beside the real
Korvalin on a private Xvfb desktop, which asks it once a second. The floor
is none: a host that is not asked should not wake at all.

Run it inside tests/private_net/run.sh, so that the page's host resolves
from the test hosts file and no lookup leaves the machine.

    browser_host_idle.py [--build DIR] [--seconds S]
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import time

_HERE = os.path.dirname(os.path.abspath(__file__))
_REPO = os.path.dirname(_HERE)
sys.path.insert(0, os.path.join(_REPO, "tests", "e2e"))
sys.path.insert(0, _HERE)

from desktop import Desktop  # noqa: E402
from korvalin import Korvalin  # noqa: E402
from proc_stats import Snapshot  # noqa: E402

SERVICE = "Korvalin.Chromium"
ORIGIN = "chrome-extension://mjnnghkcflnidaciebebciknmdcjcjbl/"
PAGE = b'{"url":"http://inside.korvalin.test/index.html","title":"Inside"}'
SETTLE_SECONDS = 3.0


def frame(message):
    return struct.pack("=I", len(message)) + message


def start_host(host, runtime_dir, env):
    """The host as Chromium starts it, with one page reported; the pipe
    stays open, as the browser keeps it, with nothing more on it."""
    process = subprocess.Popen([host, ORIGIN], stdin=subprocess.PIPE,
                               env=dict(env, XDG_RUNTIME_DIR=runtime_dir))
    process.stdin.write(frame(PAGE))
    process.stdin.flush()
    return process


def measure(processes, seconds):
    time.sleep(SETTLE_SECONDS)
    before = {name: Snapshot(p.pid) for name, p in processes.items()}
    start = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    after = {name: Snapshot(p.pid) for name, p in processes.items()}
    return elapsed, before, after


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(_REPO, "build"))
    parser.add_argument("--seconds", type=float, default=60.0)
    options = parser.parse_args()
    if "inside.korvalin.test" not in open("/etc/hosts").read():
        sys.exit("browser_host_idle.py: run it inside tests/private_net/run.sh")
    host = os.path.join(os.path.abspath(options.build), "tools", "browser-host",
                        "korvalin-browser-host")
    os.environ.setdefault("KORVALIN_BIN", os.path.join(os.path.abspath(options.build), "src",
                                                       "korvalin"))
    with tempfile.TemporaryDirectory() as alone_runtime, Desktop() as desktop:
        os.chmod(alone_runtime, 0o700)
        alone = start_host(host, alone_runtime, os.environ)
        beside = start_host(host, desktop.env["XDG_RUNTIME_DIR"], desktop.env)
        app = Korvalin(desktop, {"Korvalin.txt": "192.168.0.0/16\n", "browsers.txt": SERVICE + "\n"},
                       env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": None})
        app.start()
        app.status_window()
        try:
            elapsed, before, after = measure({"alone": alone, "beside korvalin": beside},
                                             options.seconds)
        finally:
            for process in (alone, beside):
                process.stdin.close()
                process.wait(10)
    print(f"korvalin-browser-host, {elapsed:.1f} s without browser events "
          f"(floor: none)")
    print(f"{'host':<18} {'CPU ms':>8} {'wake-ups':>9} {'per s':>7} {'involuntary':>12} "
          f"{'threads':>8} {'RSS KiB':>8}")
    for name in before:
        b, a = before[name], after[name]
        cpu_ms = (a.cpu_ns - b.cpu_ns) / 1e6
        wakeups = a.voluntary - b.voluntary
        print(f"{name:<18} {cpu_ms:>8.2f} {wakeups:>9} {wakeups / elapsed:>7.2f} "
              f"{a.involuntary - b.involuntary:>12} {a.threads:>8} {a.rss_kib:>8}")


if __name__ == "__main__":
    main()
