# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints the accessibility tree of the running mctest windows, one control a line:
role, states and name, tab-separated, and with --descriptions its description after them;
CR, LF, tab and backslash in a name or description are escaped as \\r, \\n, \\t and \\\\
so that each control stays on one line.

Talks to AT-SPI over D-Bus directly, through the session bus in DBUS_SESSION_BUS_ADDRESS.
Exits 2 while the program has not registered its window yet, so a caller can poll."""

import sys

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"
# Bits of AT-SPI's state set (AtspiStateType) worth telling apart in a test.
STATES = {"checked": 4, "enabled": 8, "focused": 12, "showing": 25}


def escaped(text):
    return (text.replace("\\", "\\\\").replace("\r", "\\r")
            .replace("\n", "\\n").replace("\t", "\\t"))


def main():
    session = dbus.SessionBus()
    address = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(
        dbus_interface="org.a11y.Bus")
    bus = dbus.bus.BusConnection(str(address))

    def node(ref):
        return bus.get_object(str(ref[0]), str(ref[1]))

    def name(obj):
        return str(obj.Get(ACCESSIBLE, "Name", dbus_interface=dbus.PROPERTIES_IFACE))

    def description(obj):
        return str(obj.Get(ACCESSIBLE, "Description", dbus_interface=dbus.PROPERTIES_IFACE))

    def children(obj):
        return [node(ref) for ref in obj.GetChildren(dbus_interface=ACCESSIBLE)]

    root = bus.get_object("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    apps = [app for app in children(root) if name(app) == "mctest"]
    windows = [w for app in apps for w in children(app)]
    if not windows:
        return 2
    def subtree(obj):
        yield obj
        for child in children(obj):
            yield from subtree(child)

    for window in windows:
        for control in subtree(window):
            words = control.GetState(dbus_interface=ACCESSIBLE)
            bits = int(words[0]) | int(words[1]) << 32
            states = ",".join(s for s, bit in STATES.items() if bits >> bit & 1)
            role = str(control.GetRoleName(dbus_interface=ACCESSIBLE))
            line = f"{role}\t{states}\t{escaped(name(control))}"
            if "--descriptions" in sys.argv:
                line += f"\t{escaped(description(control))}"
            print(line)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except dbus.DBusException as error:
        # The program may be starting up or going away between two calls.
        print(f"atspi: {error.get_dbus_name()}", file=sys.stderr)
        sys.exit(2)
