#include "ScreenBlank.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

namespace {

const QString SaverInterface = QStringLiteral("org.freedesktop.ScreenSaver");
// DPMS tells its changes to no one: asked this often, the fire stops within
// two seconds of the monitor going dark and comes back as soon as it wakes,
// which the server's own saver then tells.
constexpr int MonitorPollMs = 2000;

} // namespace

TScreenBlank::TScreenBlank(QObject* Parent) : QObject(Parent) {}

TScreenBlank::~TScreenBlank() {
    delete FNotifier;
    if (FDisplay)
        XCloseDisplay(FDisplay);
}

void TScreenBlank::Start(bool SaverToo) {
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        StartX11(SaverToo);
    if (SaverToo)
        StartSession();
}

void TScreenBlank::StartX11(bool SaverToo) {
    FDisplay = XOpenDisplay(nullptr);
    if (!FDisplay)
        return;
    const Window Root = DefaultRootWindow(FDisplay);
    int ErrorBase = 0;
    if (SaverToo && XScreenSaverQueryExtension(FDisplay, &FSaverEventBase, &ErrorBase)) {
        // Selected before the state is read, so no change slips in between.
        XScreenSaverSelectInput(FDisplay, Root, ScreenSaverNotifyMask);
        if (XScreenSaverInfo* Info = XScreenSaverAllocInfo()) {
            if (XScreenSaverQueryInfo(FDisplay, Root, Info))
                FServerSaver = Info->state == ScreenSaverOn;
            XFree(Info);
        }
    } else {
        FSaverEventBase = -1;
    }
    int DpmsEvent = 0, DpmsError = 0;
    if (DPMSQueryExtension(FDisplay, &DpmsEvent, &DpmsError) && DPMSCapable(FDisplay)) {
        FMonitorPoll = new QTimer(this);
        FMonitorPoll->setInterval(MonitorPollMs);
        connect(FMonitorPoll, &QTimer::timeout, this, [this] { PollMonitor(); });
        FMonitorPoll->start();
        PollMonitor();
    }
    FNotifier = new QSocketNotifier(ConnectionNumber(FDisplay), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] { ReadX11(); });
    XFlush(FDisplay);
}

void TScreenBlank::ReadX11() {
    while (XPending(FDisplay)) {
        XEvent Event;
        XNextEvent(FDisplay, &Event);
        if (FSaverEventBase >= 0 && Event.type == FSaverEventBase + ScreenSaverNotify) {
            const auto& Notify = reinterpret_cast<const XScreenSaverNotifyEvent&>(Event);
            // Cycling is the saver on still, changing its picture.
            Set(FServerSaver, Notify.state != ScreenSaverOff);
            // The monitor comes back with the desktop.
            if (!FServerSaver && FMonitorPoll)
                PollMonitor();
        }
    }
}

void TScreenBlank::PollMonitor() {
    CARD16 Level = DPMSModeOn;
    BOOL Enabled = False;
    if (!DPMSInfo(FDisplay, &Level, &Enabled))
        return;
    Set(FMonitorOff, Enabled && Level != DPMSModeOn);
}

void TScreenBlank::StartSession() {
    QDBusConnection Bus = QDBusConnection::sessionBus();
    if (!Bus.isConnected())
        return;
    // From whoever announces it, at either of the paths desktops use.
    for (const char* Path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"})
        Bus.connect(QString(), QLatin1String(Path), SaverInterface, QStringLiteral("ActiveChanged"),
                    this, SLOT(SessionSaverChanged(bool)));
    auto* Watcher = new QDBusPendingCallWatcher(
        Bus.asyncCall(QDBusMessage::createMethodCall(SaverInterface,
                                                     QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                     SaverInterface, QStringLiteral("GetActive"))),
        this);
    connect(Watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* Call) {
                const QDBusPendingReply<bool> Reply = *Call;
                // A change announced meanwhile is the newer news.
                if (Reply.isValid() && !FSessionHeard)
                    Set(FSessionSaver, Reply.value());
                Call->deleteLater();
            });
}

void TScreenBlank::SessionSaverChanged(bool Active) {
    FSessionHeard = true;
    Set(FSessionSaver, Active);
}

void TScreenBlank::Set(bool& Field, bool Value) {
    if (Field == Value)
        return;
    Field = Value;
    if (OnChange)
        OnChange();
}
