#!/usr/bin/python3
"""A stand-in for the session's screen saver service, for the tests.

Serves org.freedesktop.ScreenSaver (or, with --portal, the desktop portal's
Inhibit) on the session bus and logs every call, one line each, to the file
given:  inhibit COOKIE HELD APPLICATION|REASON  /  release COOKIE HELD  /
bad COOKIE. HELD is how many inhibitions are held after the call. With
--fail every Inhibit is answered with an error; with --silent it is never
answered (logged "asked APPLICATION|REASON"). Cookies are counted from
--first-cookie, so a service started anew never hands out an old one.
"""
import argparse
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

parser = argparse.ArgumentParser()
parser.add_argument("log")
parser.add_argument("--portal", action="store_true")
parser.add_argument("--fail", action="store_true")
parser.add_argument("--silent", action="store_true")
parser.add_argument("--first-cookie", type=int, default=1)
args = parser.parse_args()

DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
held = {}
next_cookie = [args.first_cookie]
# Calls left unanswered, kept so they stay so.
unanswered = []


def log(line):
    with open(args.log, "a") as f:
        f.write(line + "\n")


class Refused(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.AccessDenied"


def grant(what):
    if args.fail:
        log("refused")
        raise Refused("inhibiting is not allowed here")
    cookie = next_cookie[0]
    next_cookie[0] += 1
    held[cookie] = what
    log("inhibit %d %d %s" % (cookie, len(held), what))
    return cookie


def release(cookie):
    if held.pop(cookie, None) is None:
        log("bad %d" % cookie)
    else:
        log("release %d %d" % (cookie, len(held)))


class ScreenSaver(dbus.service.Object):
    @dbus.service.method("org.freedesktop.ScreenSaver", in_signature="ss", out_signature="u",
                         async_callbacks=("reply", "error"))
    def Inhibit(self, application, reason, reply, error):
        what = "%s|%s" % (application, reason)
        if args.silent:
            log("asked " + what)
            unanswered.append((reply, error))
            return
        try:
            reply(dbus.UInt32(grant(what)))
        except dbus.DBusException as e:
            error(e)

    @dbus.service.method("org.freedesktop.ScreenSaver", in_signature="u", out_signature="")
    def UnInhibit(self, cookie):
        release(int(cookie))


class Request(dbus.service.Object):
    def __init__(self, path, cookie):
        super().__init__(bus, path)
        self.cookie = cookie

    @dbus.service.method("org.freedesktop.portal.Request", in_signature="", out_signature="")
    def Close(self):
        release(self.cookie)
        self.remove_from_connection()


class Portal(dbus.service.Object):
    @dbus.service.method("org.freedesktop.portal.Inhibit", in_signature="sua{sv}",
                         out_signature="o")
    def Inhibit(self, window, flags, options):
        cookie = grant("portal|%s|%d|%s" % (window, flags, options.get("reason", "")))
        path = "/org/freedesktop/portal/desktop/request/t/%d" % cookie
        Request(path, cookie)
        return dbus.ObjectPath(path)


if args.portal:
    name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
    Portal(bus, "/org/freedesktop/portal/desktop")
else:
    name = dbus.service.BusName("org.freedesktop.ScreenSaver", bus)
    ScreenSaver(bus, "/org/freedesktop/ScreenSaver")
log("ready")
sys.stdout.flush()
GLib.MainLoop().run()
