"""Screenshots of the whole display and the colours in them."""

import collections
import os
import subprocess

TOOL_TIMEOUT = 20.0


class Image:
    """An RGB picture kept as a PNG file (to look at) and as raw bytes (to
    read pixels from)."""

    def __init__(self, path, width, height, rgb):
        self.path, self.width, self.height = path, width, height
        self._rgb = rgb
        if len(rgb) != width * height * 3:
            raise ValueError(f"{path}: {len(rgb)} bytes for {width}x{height}")

    def pixel(self, x, y):
        """The (red, green, blue) of one pixel."""
        at = (y * self.width + x) * 3
        return tuple(self._rgb[at:at + 3])

    def colours(self, rect):
        """How often each (r, g, b) occurs in rect = (x, y, width, height),
        clipped to the picture."""
        x0, y0, w, h = rect
        x1, y1 = min(x0 + w, self.width), min(y0 + h, self.height)
        x0, y0 = max(x0, 0), max(y0, 0)
        counts = collections.Counter()
        for y in range(y0, y1):
            row = self._rgb[(y * self.width + x0) * 3:(y * self.width + x1) * 3]
            counts.update(zip(row[0::3], row[1::3], row[2::3]))
        return counts

    def count(self, rect, rgb):
        """Pixels of exactly colour `rgb` in rect."""
        return self.colours(rect)[tuple(rgb)]


class Screen:
    def __init__(self, env, directory):
        self.env = env
        self.directory = directory
        self._taken = 0

    def shot(self, name=None, window="root"):
        """Photographs the root window (everything mapped on the display),
        or one window by its id: where the X server has no picture of the
        whole screen (XWayland's windows are composited by the Wayland
        compositor), each window still has its own."""
        path = self.next_path(name)
        self._run("import", "-window", str(window), f"PNG24:{path}")
        return self.read(path)

    def next_path(self, name=None):
        """Where the next picture goes."""
        os.makedirs(self.directory, exist_ok=True)
        self._taken += 1
        return os.path.join(self.directory, f"{self._taken:03d}-{name or 'screen'}.png")

    def read(self, path):
        """The Image of a picture file."""
        size = self._run("identify", "-format", "%w %h", path).decode().split()
        width, height = int(size[0]), int(size[1])
        rgb = self._run("convert", path, "-depth", "8", "rgb:-")
        return Image(path, width, height, rgb)

    def _run(self, *argv):
        result = subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=TOOL_TIMEOUT)
        if result.returncode != 0:
            raise RuntimeError(f"{argv[0]} failed with {result.returncode}: "
                               f"{result.stderr.decode(errors='replace').strip()}")
        return result.stdout
