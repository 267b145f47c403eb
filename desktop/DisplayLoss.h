#pragma once

#include <functional>

class QObject;

// Qt ends the process by itself when the connection to the display breaks
// (the X server gone, the compositor quit): through exit() on X11 and
// _exit() on Wayland, closing no window and reaching no code of ours. It
// says so first in a warning on the GUI thread; Action runs there, once,
// while Context lives. Called once the application exists.
void OnDisplayLoss(QObject* Context, std::function<void()> Action);
