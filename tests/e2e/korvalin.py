"""The program under test, run on a Desktop as a person runs it: in a
working directory of its own that holds its two files.

    app = Korvalin(desktop, {"Korvalin.txt": "10.0.0.0/8\\n", "browsers.txt": ";\\n"})
    app.start()
    window = app.status_window()
    upper, lower = app.label_texts()
    shot = desktop.screen.shot()
    shot.count(app.lower_label().rect, GREEN)
    assert app.close() == 0
"""

import os

from waiting import wait_until

_REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BINARY = os.path.abspath(os.environ.get("KORVALIN_BIN",
                                        os.path.join(_REPO, "build", "src", "korvalin")))

RANGE_FILE = "Korvalin.txt"
BROWSER_FILE = "browsers.txt"
STATUS_TITLE = "v 2.1"
BOX_TITLE = "Korvalin"

GREEN = (0, 128, 0)  # the verdict "inside"
RED = (255, 0, 0)    # the verdict "outside"

# The verdict words, as the lower label shows them.
INSIDE = "ВНУТРЕННИЙ"
OUTSIDE = "ВНЕШНИЙ"

WINDOW_TIMEOUT = 15.0
EXIT_TIMEOUT = 10.0


def assert_binary_exists():
    if not os.access(BINARY, os.X_OK):
        raise AssertionError(f"no program at {BINARY}; set KORVALIN_BIN")


class Directory:
    """Stands in a files table for a directory of that name."""


class Fifo:
    """Stands in a files table for a FIFO (named pipe) of that name."""


class SymlinkTo:
    """Stands in a files table for a symbolic link to `target`."""

    def __init__(self, target):
        self.target = target


def write_files(directory, files):
    """Writes {name: text, bytes, Directory, Fifo or SymlinkTo(target)};
    text is stored in code page 1251, the program's own."""
    for name, content in files.items():
        path = os.path.join(directory, name)
        if content is Directory:
            os.mkdir(path)
            continue
        if content is Fifo:
            os.mkfifo(path)
            continue
        if isinstance(content, SymlinkTo):
            os.symlink(content.target, path)
            continue
        data = content.encode("cp1251") if isinstance(content, str) else content
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


class Korvalin:
    """One run of the program. `files` are written into a fresh working
    directory (leave a name out to have that file missing)."""

    _runs = 0

    def __init__(self, desktop, files, env=None):
        Korvalin._runs += 1
        self.desktop = desktop
        self.windows = desktop.windows
        self.workdir = desktop.make_dir(f"korvalin-{Korvalin._runs}")
        write_files(self.workdir, files)
        self.env = env
        self.process = None

    def path(self, name):
        return os.path.join(self.workdir, name)

    def start(self, argv=None):
        """Starts the program; `argv` starts it through another command
        that ends up as the program in the same process (the launcher)."""
        assert_binary_exists()
        self.process = self.desktop.spawn(argv or [BINARY], cwd=self.workdir, env=self.env,
                                          name="korvalin")
        return self

    @property
    def pid(self):
        return self.process.pid

    # -- windows --------------------------------------------------------------

    def status_window(self, timeout=WINDOW_TIMEOUT):
        """Waits until the status window is on the screen; gives its id."""
        return self._wait_window(STATUS_TITLE, timeout)

    def error_box(self, timeout=WINDOW_TIMEOUT):
        """Waits until one error box is on the screen; gives its id."""
        return self._wait_window(BOX_TITLE, timeout)

    def error_boxes(self):
        """Ids of the error boxes on the screen now."""
        return self.windows.find(BOX_TITLE, viewable=True, pid=self.pid)

    def assert_no_error_box_for(self, seconds):
        """Watches the screen for `seconds` and fails as soon as an error
        box of this program appears."""
        self.windows.assert_stays_absent(BOX_TITLE, seconds, pid=self.pid)

    def dismiss_box(self, box):
        """Presses OK (Return) on an error box and waits until it is gone."""
        self.windows.press_key(box, "Return")
        wait_until(lambda: not self.windows.is_viewable(box), WINDOW_TIMEOUT,
                   what="the error box to close")

    def _wait_window(self, title, timeout):
        def one():
            self._assert_running()
            ids = self.windows.find(title, viewable=True, pid=self.pid)
            if len(ids) > 1:
                raise AssertionError(f"{len(ids)} windows titled {title!r}")
            return ids[0] if ids else None
        return wait_until(one, timeout, what=f"window {title!r} on the screen")

    def _assert_running(self):
        if not self.process.running():
            raise AssertionError(f"korvalin ended with {self.process.returncode}; "
                                 f"stderr: {self.process.errors()[-2000:]!r}")

    # -- what a screen reader reads ---------------------------------------

    def box(self, timeout=WINDOW_TIMEOUT):
        """The error box on the screen as AT-SPI shows it: an alert."""
        return self.desktop.accessibility.window(self.pid, BOX_TITLE, role="alert",
                                                 timeout=timeout)

    def box_text(self, timeout=WINDOW_TIMEOUT):
        """The message of the error box, read through AT-SPI."""
        return "\n".join(label.name for label in self.box(timeout).labels() if label.name)

    def box_buttons(self, timeout=WINDOW_TIMEOUT):
        """The names of the error box's buttons."""
        return [button.name for button in self.box(timeout).find_all(role="push button")]

    def labels(self, timeout=WINDOW_TIMEOUT):
        """The status window's labels, top to bottom, as AT-SPI nodes (with
        .name, the text, and .rect on the screen)."""
        window = self.desktop.accessibility.window(self.pid, STATUS_TITLE, timeout=timeout)
        return window.labels()

    def description(self, timeout=WINDOW_TIMEOUT):
        """The status window's description, as a screen reader reads it: its
        tool tip."""
        return self.desktop.accessibility.window(self.pid, STATUS_TITLE,
                                                 timeout=timeout).description

    def label_texts(self):
        """(upper, lower): the texts of the two labels."""
        upper, lower = self.labels()
        return upper.name, lower.name

    def lower_label(self):
        return self.labels()[1]

    def verdict_pixels(self, shot):
        """(green, red): how many pixels of each verdict colour the lower
        label's area holds in the screenshot `shot`."""
        rect = self.lower_label().rect
        return shot.count(rect, GREEN), shot.count(rect, RED)

    def wait_verdict(self, address, verdict, shot_name, timeout=WINDOW_TIMEOUT):
        """Waits until the labels show `address` and `verdict`, then checks
        on a screenshot that the verdict is drawn in its own colour and the
        other's not at all; gives the screenshot."""
        self.wait_label_texts((address, verdict), timeout)
        shot = self.desktop.screen.shot(shot_name)
        green, red = self.verdict_pixels(shot)
        ours, other = (green, red) if verdict == INSIDE else (red, green)
        if ours <= 20:
            raise AssertionError(f"{verdict} not drawn in its colour in {shot.path}")
        if other:
            raise AssertionError(f"the other verdict's colour is drawn in {shot.path}")
        return shot

    def wait_label_texts(self, expected, timeout=WINDOW_TIMEOUT):
        """Waits until label_texts() == expected (a pair of texts)."""
        wait_until(lambda: self.label_texts() == tuple(expected), timeout, interval=0.2,
                   what=f"labels {expected!r}")

    # -- the end ------------------------------------------------------------

    def close(self, timeout=EXIT_TIMEOUT):
        """Closes the status window as its close box does and gives the
        exit status of the program."""
        self.windows.close(self.status_window())
        return self.process.wait_exit(timeout)
