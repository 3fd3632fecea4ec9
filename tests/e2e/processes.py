"""Child processes that a test starts: each in its own process group, its
output kept in files, and all of them ended when the test ends."""

import ctypes
import os
import signal
import subprocess
import time

from waiting import wait_until


class Process:
    """One started program. Its standard output and error go to files (a
    pipe that nobody drains could block it); stdin is /dev/null."""

    def __init__(self, argv, env, cwd, log_dir, name, pass_fds=()):
        self.name = name
        self.argv = list(argv)
        self.stdout_path = os.path.join(log_dir, f"{name}.out")
        self.stderr_path = os.path.join(log_dir, f"{name}.err")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.popen = subprocess.Popen(
                self.argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                stdout=out, stderr=err, start_new_session=True, pass_fds=pass_fds,
                preexec_fn=_die_with_parent)
        self.pid = self.popen.pid

    def __repr__(self):
        return f"<Process {self.name} pid {self.pid}>"

    @property
    def returncode(self):
        """The exit status once the process has ended, else None."""
        return self.popen.poll()

    def running(self):
        return self.popen.poll() is None

    def output(self):
        with open(self.stdout_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def errors(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_for_line(self, text, timeout=10.0):
        """Waits until a line of standard output equals `text`; fails early
        if the process ends first."""
        def seen():
            if text in self.output().splitlines():
                return True
            if not self.running():
                raise AssertionError(
                    f"{self.name} ended with {self.returncode} before printing {text!r}; "
                    f"stderr: {self.errors()!r}")
            return False
        wait_until(seen, timeout, what=f"{self.name} to print {text!r}")

    def wait_exit(self, timeout=10.0):
        """Waits for the process to end and gives its exit status (negative:
        the signal that ended it)."""
        try:
            return self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{self.name} still running after {timeout:g} s") from None

    def terminate(self, timeout=10.0):
        """Sends SIGTERM to this process alone, as a session ending it does,
        and gives its exit status; what it started is left to end by itself."""
        if self.running():
            try:
                os.kill(self.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        return self.wait_exit(timeout)

    def stop(self, grace=3.0):
        """Ends the whole process group: SIGTERM, then SIGKILL after `grace`."""
        if self.running():
            _signal_group(self.pid, signal.SIGTERM)
            try:
                self.popen.wait(grace)
            except subprocess.TimeoutExpired:
                pass
        # Children that outlived their leader still belong to its group.
        _signal_group(self.pid, signal.SIGKILL)
        if self.running():
            self.popen.wait(grace)


_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    """Runs in the child before exec: should the test runner be killed
    without a chance to clean up, the child goes with it."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def _signal_group(pgid, sig):
    try:
        os.killpg(pgid, sig)
    except (ProcessLookupError, PermissionError):
        pass


def pids_marked(variable, value):
    """Pids of live processes whose environment holds variable=value: what
    a session's programs started beyond our reach (e.g. services that a bus
    daemon activated in a group of their own)."""
    marker = f"{variable}={value}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if marker in f.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            pass
    return found


def programs_marked(variable, value, program):
    """(pid, parent pid) of each live process carrying the marker whose
    program (its argv[0]'s last component) is `program`."""
    found = []
    for pid in pids_marked(variable, value):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                argv0 = f.read().split(b"\0")[0]
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if os.path.basename(argv0).decode(errors="replace") == program and fields[0] != "Z":
            found.append((pid, int(fields[1])))
    return found


def kill_marked(variable, value, timeout=5.0):
    """Ends every process carrying the marker and waits until none is left."""
    for pid in pids_marked(variable, value):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        left = [pid for pid in pids_marked(variable, value) if not _is_zombie(pid)]
        if not left:
            return []
        time.sleep(0.05)
    return left


def _is_zombie(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True
