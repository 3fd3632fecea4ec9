"""A notification service of the test's own on the desktop's session bus:
it takes the name org.freedesktop.Notifications, answers Notify as a
desktop's service does, and writes each notification it is sent as one line
of JSON on stdout ({"app", "summary", "body", "hints"}), after a line
"ready" once the name is its own.

    recorder = desktop.spawn([sys.executable, RECORDER], name="notifications")
    recorder.wait_for_line("ready")
    ... notifications(recorder) ...
"""

import json
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>
"""

_sent = [0]


def _call(connection, sender, path, interface, method, parameters, invocation):
    if method == "Notify":
        app, _, _, summary, body, _, hints, _ = parameters.unpack()
        print(json.dumps({"app": app, "summary": summary, "body": body, "hints": hints}),
              flush=True)
        _sent[0] += 1
        invocation.return_value(GLib.Variant("(u)", (_sent[0],)))
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("recorder", "korvalin-tests", "1", "1.2")))
    else:
        invocation.return_value(None)


def notifications(process):
    """What a recorder started as above was sent so far, as dicts."""
    return [json.loads(line) for line in process.output().splitlines()
            if line.startswith("{")]


def main():
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    loop = GLib.MainLoop()

    def acquired(connection, name):
        print("ready", flush=True)

    def bus_acquired(connection, name):
        connection.register_object("/org/freedesktop/Notifications", node.interfaces[0], _call,
                                   None, None)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications",
                     Gio.BusNameOwnerFlags.NONE, bus_acquired, acquired,
                     lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    sys.exit(main())
