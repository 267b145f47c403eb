// Full-screen mode and the cursor that hides itself in it.
#include "FullScreen.h"

#include <QTimer>
#include <QWidget>

namespace {

// Long enough for the window manager to carry out a request: until then a
// report of the state before it is old news.
constexpr int SettleMs = 500;

} // namespace

TFullScreen::TFullScreen(QWidget* Window)
    : QObject(Window), FWindow(Window), FSettling(new QTimer(this)) {
    FSettling->setSingleShot(true);
    FSettling->setInterval(SettleMs);
    // Whatever the window manager made of the request, its state is
    // followed then.
    connect(FSettling, &QTimer::timeout, this, [this] { FollowWindowState(); });
}

void TFullScreen::Become(bool Full) {
    FActive = Full;
    emit Changed(Full);
}

void TFullScreen::Set(bool Value) {
    if (Value == FActive)
        return;
    Become(Value);
    FAsked = Value;
    FSettling->start();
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
    // A quick toggle back may meet the report of the first request: it is
    // not followed, lest the look flip back and forth.
    if (FSettling->isActive()) {
        if (Full != FAsked)
            return;
        FSettling->stop();
    }
    if (Full != FActive)
        Become(Full);
}

void TFullScreen::UpdateCursor(bool FromFrame, float Seconds) {
    FCursor.UpdateCursor(FActive, FromFrame, Seconds);
}
