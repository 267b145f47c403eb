#!/usr/bin/python3
"""A stand-in for logind's manager, for the tests.

Serves org.freedesktop.login1 on the bus DBUS_SESSION_BUS_ADDRESS names
(the test's private system bus) and logs every Suspend call, one line each,
to the file given: "suspend INTERACTIVE", or "refused INTERACTIVE" with
--refuse, which answers as logind does when the caller may not suspend.
"""
import argparse
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

parser = argparse.ArgumentParser()
parser.add_argument("log")
parser.add_argument("--refuse", action="store_true")
args = parser.parse_args()

DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()


def log(line):
    with open(args.log, "a") as f:
        f.write(line + "\n")


class Refused(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"


class Manager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.login1.Manager", in_signature="b", out_signature="")
    def Suspend(self, interactive):
        if args.refuse:
            log("refused %s" % bool(interactive))
            raise Refused("Interactive authentication required.")
        log("suspend %s" % bool(interactive))


name = dbus.service.BusName("org.freedesktop.login1", bus)
Manager(bus, "/org/freedesktop/login1")
log("ready")
sys.stdout.flush()
GLib.MainLoop().run()
