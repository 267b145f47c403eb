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
        // Qt tries each platform of a list in turn, but aborts with a core
        // dump when the X or Wayland display it takes is not there: those
        // are passed over here, and the first that opens is kept with the
        // rest of the list after it. Other platforms are left to Qt.
        const std::string List = Chosen;
        bool NoX = false, NoWayland = false;
        for (std::size_t Start = 0; Start <= List.size();) {
            std::size_t End = List.find(';', Start);
            if (End == std::string::npos)
                End = List.size();
            const std::string Entry = List.substr(Start, End - Start);
            const std::string Name = Entry.substr(0, Entry.find(':'));
            const bool X = Name.rfind("xcb", 0) == 0;
            const bool Wayland = Name.rfind("wayland", 0) == 0;
            if (!Name.empty() && (X ? X11Available() : Wayland ? WaylandAvailable() : true)) {
                setenv("QT_QPA_PLATFORM", List.substr(Start).c_str(), 1);
                return {};
            }
            NoX = NoX || X;
            NoWayland = NoWayland || Wayland;
            Start = End + 1;
        }
        if (!NoX && !NoWayland)
            return {};
        if (NoX && NoWayland)
            return "emberlyn: cannot connect to the Wayland display nor open the X display";
        if (NoWayland)
            return "emberlyn: cannot connect to the Wayland display";
        return "emberlyn: cannot open the X display";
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

bool WaylandChosen() {
    const char* Chosen = std::getenv("QT_QPA_PLATFORM");
    return Chosen && std::strncmp(Chosen, "wayland", 7) == 0;
}
