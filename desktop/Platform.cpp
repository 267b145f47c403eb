#include "Platform.h"

#include <X11/Xlib.h>
#include <cstdlib>
#include <cstring>
#include <wayland-client.h>

namespace {

bool Set(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value && *Value;
}

} // namespace

bool WaylandSession() {
    const char* Type = std::getenv("XDG_SESSION_TYPE");
    return Set("WAYLAND_DISPLAY") || Set("WAYLAND_SOCKET") ||
           (Type && std::strcmp(Type, "wayland") == 0);
}

bool WaylandAvailable() {
    // A socket handed over works once only: it is left for Qt.
    if (Set("WAYLAND_SOCKET"))
        return true;
    // Without WAYLAND_DISPLAY this tries wayland-0, as Qt does.
    wl_display* Connection = wl_display_connect(nullptr);
    if (!Connection)
        return false;
    wl_display_disconnect(Connection);
    return true;
}

bool X11Available() {
    Display* Connection = XOpenDisplay(nullptr);
    if (!Connection)
        return false;
    XCloseDisplay(Connection);
    return true;
}

std::string ChoosePlatform() {
    const char* Chosen = std::getenv("QT_QPA_PLATFORM");
    if (Chosen && *Chosen) {
        // Qt aborts with a core dump when it finds no display; other
        // platforms are left to Qt.
        if (std::strncmp(Chosen, "xcb", 3) == 0 && !X11Available())
            return "emberlyn: cannot open the X display";
        if (std::strncmp(Chosen, "wayland", 7) == 0 && !WaylandAvailable())
            return "emberlyn: cannot connect to the Wayland display";
        return {};
    }
    if (WaylandSession()) {
        if (WaylandAvailable()) {
            setenv("QT_QPA_PLATFORM", "wayland", 1);
            return {};
        }
        if (X11Available()) {
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            return {};
        }
        return "emberlyn: cannot connect to the Wayland display nor open the X display";
    }
    if (!X11Available())
        return "emberlyn: cannot open the X display";
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return {};
}
