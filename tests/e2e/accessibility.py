"""What a screen reader reads of a program: its accessible tree over AT-SPI.

Each reading runs in a child /usr/bin/python3 (the one with `gi`), so that
every desktop gets a fresh connection to its own accessibility bus.
"""

import json
import os
import subprocess

from waiting import wait_until

PYTHON = "/usr/bin/python3"
DUMP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_dump.py")
NOT_FOUND = 3
READ_TIMEOUT = 30.0


class Node:
    """One accessible object: role ("frame", "label", "alert", "push
    button", ...), name, description (a widget's tool tip), text (for text
    objects), rect (x, y, w, h on the screen), states and children."""

    def __init__(self, data):
        self.role = data["role"]
        self.name = data["name"]
        self.description = data.get("description", "")
        self.text = data.get("text")
        self.rect = tuple(data["rect"]) if data.get("rect") else None
        self.states = set(data["states"])
        self.children = [Node(child) for child in data["children"]]

    def __repr__(self):
        return f"<{self.role} {self.name!r} {self.rect}>"

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def find_all(self, role=None, name=None):
        return [n for n in self.walk()
                if (role is None or n.role == role) and (name is None or n.name == name)]

    def labels(self):
        """The labels inside this object, top to bottom, then left to right."""
        found = self.find_all(role="label")
        return sorted(found, key=lambda n: (n.rect[1], n.rect[0]) if n.rect else (0, 0))


class Accessibility:
    def __init__(self, env):
        self.env = env

    def read(self, pid):
        """The application's tree now, or None while it is not registered."""
        result = subprocess.run([PYTHON, DUMP, str(pid)], env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=READ_TIMEOUT)
        if result.returncode == NOT_FOUND:
            return None
        if result.returncode != 0:
            raise RuntimeError(f"reading the accessible tree failed: "
                               f"{result.stderr.decode(errors='replace')[-2000:]}")
        return Node(json.loads(result.stdout))

    def application(self, pid, timeout=15.0):
        """Waits until the application is on the accessibility bus."""
        return wait_until(lambda: self.read(pid), timeout, interval=0.2,
                          what=f"application {pid} on the accessibility bus")

    def window(self, pid, title, role=None, timeout=15.0):
        """Waits for a top-level object of the application named `title`
        (of `role`, when given) and gives it."""
        def found():
            app = self.read(pid)
            if app is None:
                return None
            matches = [w for w in app.children
                       if w.name == title and (role is None or w.role == role)]
            return matches[0] if matches else None
        return wait_until(found, timeout, interval=0.2,
                          what=f"accessible window {title!r} of {pid}")

    def wait_for(self, pid, condition, timeout=15.0, what="accessible state"):
        """Waits until condition(application tree) gives a truthy value."""
        def check():
            app = self.read(pid)
            return condition(app) if app is not None else None
        return wait_until(check, timeout, interval=0.2, what=what)
