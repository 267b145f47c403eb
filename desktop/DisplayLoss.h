#pragma once

#include <functional>

class QObject;

// Qt ends the process by itself when the connection to the display breaks
// (the X server gone, the compositor quit): through exit() on X11 and
// _exit() on Wayland, closing no window and reaching no code of ours. It
// says so first in a warning, on Wayland from its event thread. Action runs
// then on the GUI thread, once, while Context lives, before the process
// ends. Called once the application exists.
void OnDisplayLoss(QObject* Context, std::function<void()> Action);
