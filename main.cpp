// Emberlyn: a fire burning in a window.
#include "FAbout.h"
#include "FSettings.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Only the X11 platform needs a display; others (offscreen, Wayland) are
// left to Qt.
bool DisplayAvailable() {
    const char* Platform = std::getenv("QT_QPA_PLATFORM");
    if (Platform && *Platform && std::strncmp(Platform, "xcb", 3) != 0)
        return true;
    Display* Connection = XOpenDisplay(nullptr);
    if (!Connection)
        return false;
    XCloseDisplay(Connection);
    return true;
}

} // namespace

int main(int Argc, char** Argv) {
    // Qt aborts with a core dump when it finds no display; say it plainly.
    if (!DisplayAvailable()) {
        std::fprintf(stderr, "emberlyn: cannot open the X display\n");
        return 1;
    }
    QApplication Application(Argc, Argv);

    FormSettings = new TFormSettings;
    // Parented to the main window so it opens centred over it.
    AboutBox = new TAboutBox(FormSettings);
    CloseOnTerminationSignals(FormSettings);
    FormSettings->show();
    const int Result = Application.exec();

    delete FormSettings;
    FormSettings = nullptr;
    AboutBox = nullptr;
    return Result;
}
