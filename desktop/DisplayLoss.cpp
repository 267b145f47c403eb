#include "DisplayLoss.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <memory>
#include <qpa/qplatformnativeinterface.h>
#include <utility>
#include <wayland-client.h>
#include <xcb/xcb.h>
// Last: its macros would clash with the headers above.
#include <X11/Xlib.h>

namespace {

QtMessageHandler PreviousHandler = nullptr;
// Set and read on the GUI thread only.
QPointer<QObject> Watcher;
std::function<void()> LossAction;
// The application's own connection, which stays for its life.
xcb_connection_t* XConnection = nullptr;
wl_display* WaylandDisplay = nullptr;
XIOErrorHandler PreviousXlibHandler = nullptr;

// The connection's own state, not the warning's words; safe from any thread.
bool ConnectionBroken() {
    if (XConnection)
        return xcb_connection_has_error(XConnection) != 0;
    if (WaylandDisplay)
        return wl_display_get_error(WaylandDisplay) != 0;
    return false;
}

void RunLossAction() {
    if (Watcher && LossAction)
        std::exchange(LossAction, nullptr)();
}

void OnMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
    QCoreApplication* Application = QCoreApplication::instance();
    if (Type == QtWarningMsg && Application && ConnectionBroken()) {
        if (QThread::currentThread() == Application->thread()) {
            RunLossAction();
        } else {
            // Wayland's event thread ends the process the moment the warning
            // is out: the GUI thread does the work while it waits, though not
            // for ever, should the GUI thread be stuck itself.
            auto Done = std::make_shared<QSemaphore>();
            QMetaObject::invokeMethod(
                Application,
                [Done] {
                    RunLossAction();
                    Done->release();
                },
                Qt::QueuedConnection);
            Done->tryAcquire(1, 5000);
        }
    }
    if (PreviousHandler)
        PreviousHandler(Type, Context, Message);
}

// An Xlib connection of the program's own (the screen's state, say) may
// see the server go before the application's does, and Xlib then ends the
// process at once, past the warning above.
int OnXlibConnectionLoss(Display* Connection) {
    if (QCoreApplication* Application = QCoreApplication::instance();
        Application && QThread::currentThread() == Application->thread())
        RunLossAction();
    return PreviousXlibHandler ? PreviousXlibHandler(Connection) : 0;
}

} // namespace

void OnDisplayLoss(QObject* Context, std::function<void()> Action) {
    Watcher = Context;
    LossAction = std::move(Action);
    XConnection = nullptr;
    WaylandDisplay = nullptr;
    if (const auto* X11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        XConnection = X11->connection();
        const XIOErrorHandler Previous = XSetIOErrorHandler(OnXlibConnectionLoss);
        if (Previous != OnXlibConnectionLoss)
            PreviousXlibHandler = Previous;
    } else if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        if (QPlatformNativeInterface* Native = QGuiApplication::platformNativeInterface())
            WaylandDisplay =
                static_cast<wl_display*>(Native->nativeResourceForIntegration("wl_display"));
    // Installed again each time: a test's framework may have put its own in
    // the meantime, which is then passed on to.
    const QtMessageHandler Previous = qInstallMessageHandler(OnMessage);
    if (Previous != OnMessage)
        PreviousHandler = Previous;
}
