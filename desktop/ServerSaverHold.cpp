#include "ServerSaverHold.h"

#include <QGuiApplication>
// After Qt's headers, whose names Xlib's macros would take.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace {

Display* XDisplay() {
    auto* X11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return X11 ? X11->display() : nullptr;
}

} // namespace

TServerSaverHold::~TServerSaverHold() {
    SetHeld(false);
}

void TServerSaverHold::SetHeld(bool Value) {
    if (Value == FHeld)
        return;
    Display* Dpy = XDisplay();
    int EventBase = 0, ErrorBase = 0, Major = 0, Minor = 0;
    // Suspension came with version 1.1 of the extension.
    if (!Dpy || !XScreenSaverQueryExtension(Dpy, &EventBase, &ErrorBase) ||
        !XScreenSaverQueryVersion(Dpy, &Major, &Minor) || (Major == 1 && Minor < 1)) {
        FHeld = false;
        return;
    }
    // The server counts each client's suspension once, and lifts it when
    // the client goes.
    XScreenSaverSuspend(Dpy, Value ? True : False);
    XFlush(Dpy);
    FHeld = Value;
}
