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
    floor_rt = find(figures, "BM_SocketRoundTripFloor")
    floor_rt2 = find(figures, "BM_SocketTwoRoundTripsFloor")
    floor_fc = find(figures, "BM_FailedConnectFloor")
    rows = [("BM_QueryBrowserPage", "BM_SocketRoundTripFloor", floor_rt, 1, "<= 2"),
            ("BM_QueryBrowserPage", "BM_SocketTwoRoundTripsFloor", floor_rt2, 1, "")]
    for servers in (0, 1, 10):
        rows.append((f"BM_QueryBrowserPageMiss/{servers}", "BM_FailedConnectFloor", floor_fc,
                     max(1, servers), f"<= 2 (floor x {max(1, servers)})"))
    print()
    print("Ratios to the floors measured in the same run (medians; wall time, and the CPU of")
    print("the benchmark's own thread):")
    print(f"  {'measured':34s} {'floor':30s} {'wall':>9s} {'floor':>9s} {'ratio':>6s} "
          f"{'cpu':>8s} {'floor':>8s} {'ratio':>6s}  goal")
    for name, floor_name, floor, times, goal in rows:
        value = find(figures, name)
        if value is None or floor is None:
            print(f"  {name:34s} skipped")
            continue
        label = floor_name + (f" x {times}" if times > 1 else "")
        print(f"  {name:34s} {label:30s} {value[0] / 1e3:7.1f}us {floor[0] * times / 1e3:7.1f}us "
              f"{value[0] / (floor[0] * times):6.2f} {value[1] / 1e3:6.1f}us "
              f"{floor[1] * times / 1e3:6.1f}us {value[1] / (floor[1] * times):6.2f}  {goal}")
    print()
    print("Poll tick (goal: 5 listed, one live, well under 1 ms of CPU):")
    for listed in (1, 5, 20):
        value = find(figures, f"BM_Timer1Timer/{listed}")
        if value is None:
            print(f"  {listed:2d} listed: skipped")
            continue
        print(f"  {listed:2d} listed: CPU {value[1] / 1e3:8.1f} us   wall {value[0] / 1e3:8.1f} us")


if __name__ == "__main__":
    main()
