// The display kept awake while the fire is shown full screen.
#include "FSettings.h"

#include "DisplayInhibitor.h"
#include "IdleInhibitor.h"

#include <QEvent>
#include <QGuiApplication>

namespace {

// Sees the window shown, hidden, minimized, restored and put full screen,
// whoever asked for it: the program, the window manager or the user.
class TWindowStateWatcher : public QObject {
public:
    explicit TWindowStateWatcher(TFormSettings* Form) : QObject(Form), FForm(Form) {
        Form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        switch (Event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            // Once the change is complete: leaving full screen passes through
            // maximized.
            if (Watched == FForm)
                QMetaObject::invokeMethod(
                    FForm, [Form = FForm] { Form->UpdateDisplayAwake(); }, Qt::QueuedConnection);
            break;
        default:
            break;
        }
        return false;
    }

private:
    TFormSettings* FForm;
};

} // namespace

void TFormSettings::InitDisplayAwake() {
    DisplayInhibitor = new TDisplayInhibitor(QStringLiteral("Emberlyn"),
                                             QStringLiteral("Showing a fire full screen"), this);
    IdleInhibitor = new TIdleInhibitor(this);
    new TWindowStateWatcher(this);
}

void TFormSettings::UpdateDisplayAwake() {
    const bool Held = isVisible() && !isMinimized() && isFullScreen() &&
                      !LaunchOptions.ScreenSaver() && !BurntOut;
    // The portal names X windows only; a Wayland surface is held by the
    // compositor's own inhibitor.
    const bool X11 = QGuiApplication::platformName() == QLatin1String("xcb");
    DisplayInhibitor->SetHeld(Held, Held && X11 ? static_cast<std::uint64_t>(winId()) : 0);
    IdleInhibitor->SetHeld(Held, windowHandle());
}
