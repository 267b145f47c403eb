#pragma once

#include <string>

// Chooses where the windows open, before the application starts: natively
// on Wayland in a Wayland session, else on the X server (XWayland there).
// A platform the user set in QT_QPA_PLATFORM is kept, or the first of a
// list ("xcb;wayland") whose display can be reached. Returns the line to
// print when there is nowhere to open, else an empty string.
std::string ChoosePlatform();

// Whether the session is a Wayland one, by what it tells its programs.
bool WaylandSession();

// Whether a connection to the display could be made now.
bool WaylandAvailable();
bool X11Available();

// Whether the windows will open natively on Wayland, once chosen.
bool WaylandChosen();
