#!/usr/bin/python3
"""Finds and reads the program's controls through the accessibility bus,
by what a user sees: a control's accessible name, its role, the title of
its window.  The tests then click and type on them with the real mouse and
keyboard.

    atspi.py [--app NAME] COMMAND [--window TITLE] [--role ROLE] [--index N] NAME ...

Commands (NAME is the control's accessible name):
    find NAME            prints the control's place and size as JSON
    text NAME            prints the control's text (or its name)
    items NAME           prints the names of the control's items (JSON list)
    windows              prints the titles of the program's shown windows
    dump [--window T]    prints the tree of shown controls (for writing tests)

Only controls that are shown count.  Exit status 1: nothing matched.
"""
import json
import os
import sys

from gi.repository import Gio, GLib


def a11y_bus_address():
    # The address from our own session bus, never a display property that a
    # program of an earlier test may have left behind.
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                          None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


if "AT_SPI_BUS_ADDRESS" not in os.environ:
    os.environ["AT_SPI_BUS_ADDRESS"] = a11y_bus_address()

import pyatspi  # noqa: E402  (needs the address above)


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def application(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def windows(app):
    return [w for w in app if w is not None and showing(w)]


def walk(node):
    # Hidden subtrees are skipped whole: a user cannot reach them either.
    for child in node:
        if child is None or not showing(child):
            continue
        yield child
        yield from walk(child)


def matches(app, args):
    found = []
    for window in windows(app):
        if args.window is not None and window.name != args.window:
            continue
        for node in walk(window):
            if node.name == args.name and (args.role is None or node.getRoleName() == args.role):
                found.append(node)
    return found


def extents(node):
    try:
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except NotImplementedError:  # items of some lists have no place of their own
        return {"x": 0, "y": 0, "w": 0, "h": 0}
    return {"x": e.x, "y": e.y, "w": e.width, "h": e.height}


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return node.name


def parse(argv):
    class Args:
        app = "Pictavo"
        window = None
        role = None
        index = 0
        name = None
        rest = []

    a = Args()
    a.rest = []
    if not argv:
        sys.exit(__doc__)
    i = 0
    while i < len(argv):
        arg = argv[i]
        if arg in ("--app", "--window", "--role", "--index") and i + 1 < len(argv):
            value = argv[i + 1]
            setattr(a, arg[2:], int(value) if arg == "--index" else value)
            i += 2
            continue
        a.rest.append(arg)
        i += 1
    a.command = a.rest.pop(0)
    if a.rest:
        a.name = a.rest.pop(0)
    return a


def dump(node, depth, out):
    for child in node:
        if child is None or not showing(child):
            continue
        out.append("%s%s %r %s" % ("  " * depth, child.getRoleName(), child.name,
                                   json.dumps(extents(child))))
        dump(child, depth + 1, out)


def main():
    args = parse(sys.argv[1:])
    app = application(args.app)
    if app is None:
        print("no application %r on the accessibility bus" % args.app, file=sys.stderr)
        return 1
    if args.command == "windows":
        print(json.dumps([w.name for w in windows(app)]))
        return 0
    if args.command == "dump":
        out = []
        for w in windows(app):
            if args.window is None or w.name == args.window:
                out.append("%s %r %s" % (w.getRoleName(), w.name, json.dumps(extents(w))))
                dump(w, 1, out)
        print("\n".join(out))
        return 0

    found = matches(app, args)
    if len(found) <= args.index:
        print("no shown control %r (role %s, window %s); %d match(es)"
              % (args.name, args.role, args.window, len(found)), file=sys.stderr)
        return 1
    node = found[args.index]
    if args.command == "find":
        result = extents(node)
        result["role"] = node.getRoleName()
        result["enabled"] = node.getState().contains(pyatspi.STATE_ENABLED)
        result["checked"] = node.getState().contains(pyatspi.STATE_CHECKED)
        print(json.dumps(result))
    elif args.command == "text":
        print(text_of(node))
    elif args.command == "items":
        print(json.dumps([c.name for c in walk(node) if c.name]))
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main())
