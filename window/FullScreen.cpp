// Full-screen mode and the cursor that hides itself in it.
#include "FullScreen.h"

#include <QWidget>

TFullScreen::TFullScreen(QWidget* Window) : QObject(Window), FWindow(Window) {}

void TFullScreen::Become(bool Full) {
    FActive = Full;
    emit Changed(Full);
}

void TFullScreen::Set(bool Value) {
    if (Value == FActive)
        return;
    Become(Value);
    if (Value) {
        FWindow->setWindowState(Qt::WindowFullScreen);
    } else {
        // Through maximized, so the window manager gives back the normal
        // geometry whatever the state before full screen was.
        FWindow->setWindowState(Qt::WindowMaximized);
        FWindow->setWindowState(Qt::WindowNoState);
    }
}

void TFullScreen::FollowWindowState() {
    const bool Full = FWindow->windowState().testFlag(Qt::WindowFullScreen);
    if (Full != FActive)
        Become(Full);
}

void TFullScreen::UpdateCursor(bool FromFrame, float Seconds) {
    FCursor.UpdateCursor(FActive, FromFrame, Seconds);
}
