"""Watches an X display for top-level windows being mapped, with the
moment each map reached us, through libX11 (ctypes) so no poll loop of
ours stands between the map and its time.

    watch = MapWatch(":5")
    t0 = time.monotonic(); start the program
    t_mapped = watch.next_map_after(t0, timeout=10)
"""

import ctypes
import ctypes.util
import queue
import select
import threading
import time

_MAP_NOTIFY = 19
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class _XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", _XMapEvent), ("pad", ctypes.c_long * 24)]


class MapWatch:
    def __init__(self, display):
        self._x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self._x.XOpenDisplay.restype = ctypes.c_void_p
        self._x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self._x.XDefaultRootWindow.restype = ctypes.c_ulong
        self._x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self._x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self._x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
        self._x.XFlush.argtypes = [ctypes.c_void_p]
        self._x.XPending.argtypes = [ctypes.c_void_p]
        self._x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self._x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._display = self._x.XOpenDisplay(display.encode())
        if not self._display:
            raise RuntimeError(f"cannot open display {display}")
        root = self._x.XDefaultRootWindow(self._display)
        self._x.XSelectInput(self._display, root, _SUBSTRUCTURE_NOTIFY_MASK)
        self._x.XFlush(self._display)
        self._maps = queue.Queue()
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def close(self):
        """Stops watching; call it before the display goes, since Xlib ends
        the whole process when its connection breaks."""
        self._stop.set()
        self._thread.join()
        self._x.XCloseDisplay(self._display)

    def _run(self):
        event = _XEvent()
        fd = self._x.XConnectionNumber(self._display)
        while not self._stop.is_set():
            select.select([fd], [], [], 0.1)
            while self._x.XPending(self._display) > 0:
                self._x.XNextEvent(self._display, ctypes.byref(event))
                if event.type == _MAP_NOTIFY and not event.xmap.override_redirect:
                    self._maps.put((time.monotonic(), event.xmap.window))

    def next_map_after(self, start, timeout=20.0):
        """The time of the first map of a managed top-level window at or
        after `start` (a time.monotonic() value)."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no window was mapped within {timeout:g} s")
            try:
                moment, _ = self._maps.get(timeout=left)
            except queue.Empty:
                continue
            if moment >= start:
                return moment
