#!/usr/bin/python3
"""The X server's own screen saver on the display in $DISPLAY, as `xset s`
would set it. Without arguments prints its state (off, on, cycle or
disabled) and the milliseconds since the last input, as the
MIT-SCREEN-SAVER extension reports them; "timeout SECONDS" sets the time
of no input after which it comes (0: never), and "reset" takes it away."""
import ctypes
import sys


class Info(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong),
                ("event_mask", ctypes.c_ulong)]


x11 = ctypes.CDLL("libX11.so.6")
xss = ctypes.CDLL("libXss.so.1")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xss.XScreenSaverAllocInfo.restype = ctypes.POINTER(Info)
xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Info)]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
if sys.argv[1:2] == ["timeout"]:
    x11.XSetScreenSaver.argtypes = [ctypes.c_void_p] + [ctypes.c_int] * 4
    x11.XSetScreenSaver(display, int(sys.argv[2]), 0, 2, 2)  # the server's default blanking
    x11.XSync(ctypes.c_void_p(display), 0)
    sys.exit(0)
if sys.argv[1:2] == ["reset"]:
    x11.XResetScreenSaver.argtypes = [ctypes.c_void_p]
    x11.XResetScreenSaver(display)
    x11.XSync(ctypes.c_void_p(display), 0)
    sys.exit(0)
info = xss.XScreenSaverAllocInfo()
if not xss.XScreenSaverQueryInfo(display, x11.XDefaultRootWindow(display), info):
    sys.exit("no MIT-SCREEN-SAVER extension")
states = {0: "off", 1: "on", 2: "cycle", 3: "disabled"}
print(states.get(info.contents.state, "unknown"), info.contents.idle)
