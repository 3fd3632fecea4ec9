"""What /proc says about one process at one moment."""

import os


class Snapshot:
    """rss_kib, pss_kib, cpu_ns (all threads, from schedstat), voluntary and
    involuntary context switches (all threads), fds, children, threads."""

    def __init__(self, pid):
        self.pid = pid
        self.rss_kib = _status_field(f"/proc/{pid}/status", "VmRSS")
        self.pss_kib = _status_field(f"/proc/{pid}/smaps_rollup", "Pss")
        self.cpu_ns = 0
        self.voluntary = 0
        self.involuntary = 0
        tasks = os.listdir(f"/proc/{pid}/task")
        for task in tasks:
            base = f"/proc/{pid}/task/{task}"
            try:
                self.cpu_ns += int(open(f"{base}/schedstat").read().split()[0])
                self.voluntary += _status_field(f"{base}/status", "voluntary_ctxt_switches")
                self.involuntary += _status_field(f"{base}/status", "nonvoluntary_ctxt_switches")
            except OSError:
                pass  # a thread that ended meanwhile
        self.threads = len(tasks)
        self.fds = len(os.listdir(f"/proc/{pid}/fd"))
        self.children = len(_children(pid))


def _status_field(path, name):
    with open(path) as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


def _children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = open(f"/proc/{entry}/stat").read()
        except OSError:
            continue
        if int(stat.rsplit(")", 1)[1].split()[1]) == pid:
            found.append(int(entry))
    return found
