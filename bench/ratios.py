#!/usr/bin/python3
"""Prints korvalin-bench's figures beside their floors, as ratios, from its
JSON output (medians when it ran with repetitions).

    ratios.py build/bench/results/korvalin-bench.json
"""

import json
import sys


def load(path):
    """{benchmark name: (real ns, cpu ns)}, the median of repetitions when
    there were any."""
    runs = json.load(open(path))["benchmarks"]
    figures = {}
    for run in runs:
        if run.get("error_occurred"):
            continue
        name = run.get("run_name", run["name"])
        aggregate = run.get("aggregate_name")
        if aggregate not in (None, "median"):
            continue
        if aggregate is None and name in figures:
            continue
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[run.get("time_unit", "ns")]
        figures[name] = (run["real_time"] * scale, run["cpu_time"] * scale)
    return figures


def find(figures, prefix):
    for name, value in figures.items():
        if name == prefix or name.startswith(prefix + "/"):
            return value
    return None


def main():
    figures = load(sys.argv[1])
    print()
    print("Ratios to the floors measured in the same run (wall time):")
    print(f"  {'measured':40s} {'time':>10s} {'floor':>10s} {'ratio':>7s}  goal")
    floor_rt = find(figures, "BM_SocketRoundTripFloor")
    floor_fc = find(figures, "BM_FailedConnectFloor")
    rows = [("BM_QueryBrowserPage", floor_rt, 1, "<= 2")]
    for servers in (0, 1, 10):
        rows.append((f"BM_QueryBrowserPageMiss/{servers}", floor_fc, max(1, servers),
                     f"<= 2 x floor x {max(1, servers)}"))
    for name, floor, times, goal in rows:
        value = find(figures, name)
        if value is None or floor is None:
            print(f"  {name:40s} {'skipped':>10s}")
            continue
        ratio = value[0] / (floor[0] * times)
        print(f"  {name:40s} {value[0] / 1e3:8.1f}us {floor[0] * times / 1e3:8.1f}us "
              f"{ratio:7.2f}  {goal}")
    print()
    print("Poll tick, CPU of the program's thread (goal: 5 listed, one live, well under 1 ms):")
    for listed in (1, 5, 20):
        value = find(figures, f"BM_Timer1Timer/{listed}")
        if value is None:
            print(f"  {listed:2d} listed: skipped")
            continue
        print(f"  {listed:2d} listed: CPU {value[1] / 1e3:8.1f} us   wall {value[0] / 1e3:8.1f} us")


if __name__ == "__main__":
    main()
