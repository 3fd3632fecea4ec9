"""Prints, as JSON, the accessible tree of the application with a given pid,
read over AT-SPI as a screen reader reads it. Run in the desktop's
environment; exits 3 while that application is not (yet) registered.

    /usr/bin/python3 atspi_dump.py PID
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

MAX_DEPTH = 12
NOT_FOUND = 3


def describe(accessible, depth):
    node = {"role": accessible.get_role_name(), "name": accessible.get_name() or "",
            "description": accessible.get_description() or ""}
    try:
        extents = accessible.get_extents(Atspi.CoordType.SCREEN)
        node["rect"] = [extents.x, extents.y, extents.width, extents.height]
    except Exception:
        node["rect"] = None
    try:
        text = accessible.get_text_iface()
        node["text"] = Atspi.Text.get_text(text, 0, -1) if text else None
    except Exception:
        node["text"] = None
    states = accessible.get_state_set().get_states()
    node["states"] = sorted(Atspi.StateType(s).value_nick for s in states)
    node["children"] = []
    if depth < MAX_DEPTH:
        for i in range(accessible.get_child_count()):
            child = accessible.get_child_at_index(i)
            if child is not None:
                node["children"].append(describe(child, depth + 1))
    return node


def main():
    pid = int(sys.argv[1])
    Atspi.set_timeout(5000, 15000)
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            json.dump(describe(app, 0), sys.stdout)
            return 0
    return NOT_FOUND


if __name__ == "__main__":
    sys.exit(main())
