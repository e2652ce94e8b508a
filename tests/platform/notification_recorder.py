#!/usr/bin/python3
"""A notification service for tests: owns org.freedesktop.Notifications on
the session bus and writes every Notify call as one JSON line to the file
named by its first argument.  With --stall it takes the name but never
answers, as a hung notification daemon would."""

import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"


class Recorder(dbus.service.Object):
    def __init__(self, bus, record, stall):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.record = record
        self.stall = stall
        self.next_id = 1

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u",
                         async_callbacks=("reply", "error"))
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints,
               expire_timeout, reply, error):
        with open(self.record, "a", encoding="utf-8") as out:
            out.write(json.dumps({
                "app_name": str(app_name), "app_icon": str(app_icon),
                "summary": str(summary), "body": str(body),
                "hints": {str(k): str(v) for k, v in hints.items()},
            }) + "\n")
        if self.stall:
            return
        reply(dbus.UInt32(self.next_id))
        self.next_id += 1

    @dbus.service.method(NAME, out_signature="as")
    def GetCapabilities(self):
        return ["body"]


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    keep = dbus.service.BusName(NAME, bus)
    recorder = Recorder(bus, sys.argv[1], "--stall" in sys.argv[2:])
    GLib.MainLoop().run()
    del keep, recorder


if __name__ == "__main__":
    main()
