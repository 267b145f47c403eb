#include "DisplayHold.h"

#include "DisplayInhibitor.h"
#include "IdleInhibitor.h"
#include "ServerSaverHold.h"
#include "WindowCover.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Long enough for the window manager to carry out a change of state the
// program asked for: a window put full screen as it opens is first mapped
// as a plain one.
constexpr int SettleMs = 500;

} // namespace

TDisplayHold::TDisplayHold(QWidget* Window, QWindow* View, std::function<bool()> Burning)
    : QObject(Window), FWindow(Window), FView(View), FBurning(std::move(Burning)),
      FSession(new TDisplayInhibitor(
          QStringLiteral("Emberlyn"),
          QCoreApplication::translate("TDisplayHold", "Showing a fire full screen"), this)),
      FIdle(new TIdleInhibitor(this)), FServerSaver(new TServerSaverHold(this)),
      FCover(new TWindowCover(this)), FSettle(new QTimer(this)) {
    FSettle->setSingleShot(true);
    FSettle->setInterval(SettleMs);
    connect(FSettle, &QTimer::timeout, this, [this] { Apply(); });
    FCover->OnChange = [this] { Update(); };
    // Shown, hidden, minimized, restored, put full screen, uncovered and
    // covered, whoever asked for it: the program, the window manager or the
    // user.
    FWindow->installEventFilter(this);
    if (FView)
        FView->installEventFilter(this);
}

bool TDisplayHold::eventFilter(QObject* Watched, QEvent* Event) {
    switch (Event->type()) {
    case QEvent::Show:
        // The platform window exists from the first show on.
        if (Watched == FWindow && FWindow->windowHandle() != FPlatformWindow) {
            FPlatformWindow = FWindow->windowHandle();
            if (FPlatformWindow)
                FPlatformWindow->installEventFilter(this);
            FCover->Watch(FPlatformWindow ? FPlatformWindow->winId() : 0);
        }
        UpdateLater();
        break;
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
        UpdateLater();
        break;
    default:
        break;
    }
    return false;
}

void TDisplayHold::UpdateLater() {
    // Once the change is complete.
    QMetaObject::invokeMethod(
        this, [this] { Update(); }, Qt::QueuedConnection);
}

bool TDisplayHold::Wanted() const {
    const QWindow* Window = FWindow->windowHandle();
    return FWindow->isVisible() && !FWindow->isMinimized() && FWindow->isFullScreen() && Window &&
           Window->isExposed() && (!FView || FView->isExposed()) && !FCover->Covered() &&
           FBurning();
}

void TDisplayHold::Update() {
    if (Wanted() == FSession->Wanted()) {
        FSettle->stop();
        Apply();
    } else if (!FSettle->isActive()) {
        FSettle->start();
    }
}

bool TDisplayHold::Held() const {
    return FSession->Wanted();
}

bool TDisplayHold::Settling() const {
    return FSettle->isActive();
}

void TDisplayHold::Apply() {
    const bool Held = Wanted();
    // The portal names X windows only; a Wayland surface is held by the
    // compositor's own inhibitor.
    const bool X11 = QGuiApplication::platformName() == QLatin1String("xcb");
    FIdle->SetHeld(Held, FWindow->windowHandle());
    FServerSaver->SetHeld(Held && X11);
    FSession->SetHeld(Held, Held && X11 ? static_cast<std::uint64_t>(FWindow->winId()) : 0,
                      FIdle->Held());
}
