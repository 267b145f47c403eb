// The display kept awake while the fire is seen full screen.
#include "FSettings.h"

#include "DisplayInhibitor.h"
#include "IdleInhibitor.h"
#include "OpenGLControl.h"
#include "ServerSaverHold.h"
#include "WindowCover.h"
#include "WindowSleepTimer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace {

// Long enough for the window manager to carry out a change of state the
// program asked for: a window put full screen as it opens is first mapped
// as a plain one.
constexpr int SettleMs = 500;

// Sees the window shown, hidden, minimized, restored, put full screen,
// uncovered and covered, whoever asked for it: the program, the window
// manager or the user.
class TWindowStateWatcher : public QObject {
public:
    explicit TWindowStateWatcher(TFormSettings* Form) : QObject(Form), FForm(Form) {
        Form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        switch (Event->type()) {
        case QEvent::Show:
            // The platform window exists from the first show on.
            if (Watched == FForm && FForm->windowHandle() != FWindow) {
                FWindow = FForm->windowHandle();
                if (FWindow)
                    FWindow->installEventFilter(this);
                FForm->WindowCover->Watch(FWindow ? FWindow->winId() : 0);
            }
            // On Wayland the fire's own surface learns first that it is out
            // of sight: its frames stop coming back.
            if (Watched == FForm && FForm->OpenGLControl && FForm->OpenGLControl != FView) {
                FView = FForm->OpenGLControl;
                FView->installEventFilter(this);
            }
            Update();
            break;
        case QEvent::Hide:
        case QEvent::WindowStateChange:
        case QEvent::Expose:
            Update();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Once the change is complete: leaving full screen passes through
    // maximized.
    void Update() {
        QMetaObject::invokeMethod(
            FForm, [Form = FForm] { Form->UpdateDisplayAwake(); }, Qt::QueuedConnection);
    }

    TFormSettings* FForm;
    QWindow* FWindow = nullptr;
    QPointer<QWindow> FView;
};

} // namespace

void TFormSettings::InitDisplayAwake() {
    DisplayInhibitor = new TDisplayInhibitor(QStringLiteral("Emberlyn"),
                                             QStringLiteral("Showing a fire full screen"), this);
    IdleInhibitor = new TIdleInhibitor(this);
    ServerSaverHold = new TServerSaverHold(this);
    DisplayAwakeTimer = new QTimer(this);
    DisplayAwakeTimer->setSingleShot(true);
    DisplayAwakeTimer->setInterval(SettleMs);
    connect(DisplayAwakeTimer, &QTimer::timeout, this, [this] { ApplyDisplayAwake(); });
    WindowCover = new TWindowCover(this);
    WindowCover->OnChange = [this] { UpdateDisplayAwake(); };
    new TWindowStateWatcher(this);
}

bool TFormSettings::DisplayAwakeWanted() const {
    const QWindow* Window = windowHandle();
    return isVisible() && !isMinimized() && isFullScreen() && Window && Window->isExposed() &&
           (!OpenGLControl || OpenGLControl->isExposed()) && !WindowCover->Covered() &&
           !LaunchOptions.ScreenSaver() && !(SleepTimer && SleepTimer->BurntOut());
}

void TFormSettings::UpdateDisplayAwake() {
    // A state that passes before it settles asks nothing of the services.
    if (DisplayAwakeWanted() == DisplayInhibitor->Wanted()) {
        DisplayAwakeTimer->stop();
        ApplyDisplayAwake();
    } else if (!DisplayAwakeTimer->isActive()) {
        DisplayAwakeTimer->start();
    }
}

void TFormSettings::ApplyDisplayAwake() {
    const bool Held = DisplayAwakeWanted();
    // The portal names X windows only; a Wayland surface is held by the
    // compositor's own inhibitor.
    const bool X11 = QGuiApplication::platformName() == QLatin1String("xcb");
    IdleInhibitor->SetHeld(Held, windowHandle());
    ServerSaverHold->SetHeld(Held && X11);
    DisplayInhibitor->SetHeld(Held, Held && X11 ? static_cast<std::uint64_t>(winId()) : 0,
                              IdleInhibitor->Held());
}
