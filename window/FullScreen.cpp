// Full-screen mode and the cursor that hides itself in it.
#include "FullScreen.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// A window manager that has not answered by then never will: it refused,
// or the request was lost.
constexpr int AnswerMs = 2000;

} // namespace

TFullScreen::TFullScreen(QWidget* Window)
    : QObject(Window), FWindow(Window), FAnswer(new QTimer(this)) {
    FAnswer->setSingleShot(true);
    FAnswer->setInterval(AnswerMs);
    connect(FAnswer, &QTimer::timeout, this, &TFullScreen::AnswerMissing);
    // The platform window, which hears the window manager, exists from the
    // first show on.
    FWindow->installEventFilter(this);
}

bool TFullScreen::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FWindow && Event->type() == QEvent::Show) {
        if (FWindow->windowHandle() != FPlatformWindow) {
            FPlatformWindow = FWindow->windowHandle();
            if (FPlatformWindow)
                FPlatformWindow->installEventFilter(this);
        }
        // A request made before the window showed is carried out as it maps.
        if (FWaiting && !FAnswer->isActive())
            FAnswer->start();
    } else if (Watched == FPlatformWindow && Event->type() == QEvent::WindowStateChange &&
               Event->spontaneous()) {
        // Every state the window manager reports, answers to the program's
        // own requests included.
        Reported(FPlatformWindow->windowStates().testFlag(Qt::WindowFullScreen));
    }
    return false;
}

void TFullScreen::Become(bool Full) {
    FAsked = Full;
    emit Changed(Full);
}

void TFullScreen::Set(bool Value) {
    if (Value == FAsked)
        return;
    Become(Value);
    Request();
}

void TFullScreen::Request() {
    if (FWaiting || FAsked == FReported)
        return;
    FWaiting = true;
    FWaitingFor = FAsked;
    if (FWindow->isVisible())
        FAnswer->start();
    if (FAsked) {
        FWindow->setWindowState(Qt::WindowFullScreen);
    } else {
        // Through maximized, so the window manager gives back the normal
        // geometry whatever the state before full screen was.
        FWindow->setWindowState(Qt::WindowMaximized);
        FWindow->setWindowState(Qt::WindowNoState);
    }
}

void TFullScreen::Reported(bool Full) {
    FReported = Full;
    if (FWaiting) {
        // Anything else is a step on the way.
        if (Full != FWaitingFor)
            return;
        FWaiting = false;
        FAnswer->stop();
        // The user may have toggled again meanwhile.
        Request();
    } else if (Full != FAsked) {
        // The window manager's own doing, or the compositor's: followed as
        // if the user had toggled, so one F11 always goes the other way.
        Become(Full);
    }
}

void TFullScreen::AnswerMissing() {
    FWaiting = false;
    if (FAsked != FReported)
        Become(FReported);
}

void TFullScreen::UpdateCursor(bool FromFrame, float Seconds) {
    FCursor.UpdateCursor(FAsked, FromFrame, Seconds);
}
