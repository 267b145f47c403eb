#include "DisplayInhibitor.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <cstdio>

namespace {

// Long enough for a portal that is being started on demand.
constexpr int CallTimeoutMs = 5000;
// What quitting waits at most for the bus to take the release.
constexpr int FlushWaitMs = 1000;
constexpr std::uint32_t PortalIdleFlag = 8;

QDBusMessage ScreenSaverCall(const QString& Method) {
    return QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver",
                                          "/org/freedesktop/ScreenSaver",
                                          "org.freedesktop.ScreenSaver", Method);
}

// The errors that say nobody answers for the screen saver, so the portal may.
bool ServiceMissing(const QDBusError& Error) {
    switch (Error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
        return true;
    default:
        return false;
    }
}

} // namespace

TDisplayInhibitor::TDisplayInhibitor(QString Application, QString Reason, QObject* Parent)
    : QObject(Parent), FApplication(std::move(Application)), FReason(std::move(Reason)) {}

TDisplayInhibitor::~TDisplayInhibitor() {
    FWanted = false;
    // An inhibition asked for and not yet granted is released once granted;
    // the wait is bounded by the call's timeout.
    if (FPending) {
        QDBusPendingCall Call = *FPending;
        Call.waitForFinished();
        Inhibited(Call);
    }
    Release();
    if (FReleasing && !FReleasing->isFinished()) {
        // Messages leave in order: once the bus has answered this, it has the
        // release too, even if the process ends before the service replies.
        const QDBusMessage Flush = QDBusMessage::createMethodCall(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId");
        QDBusConnection::sessionBus().call(Flush, QDBus::Block, FlushWaitMs);
    }
}

void TDisplayInhibitor::SetHeld(bool Value, std::uint64_t Window) {
    FWindow = Window;
    if (Value == FWanted)
        return;
    FWanted = Value;
    if (FPending)
        return; // the answer decides
    if (Value)
        Inhibit();
    else
        Release();
}

void TDisplayInhibitor::Inhibit() {
    QDBusConnection Bus = QDBusConnection::sessionBus();
    if (!Bus.isConnected()) {
        Failed(Bus.lastError().isValid() ? Bus.lastError().message()
                                         : QStringLiteral("no session bus"));
        return;
    }
    QDBusMessage Message;
    if (FService == TService::ScreenSaver) {
        Message = ScreenSaverCall("Inhibit");
        Message << FApplication << FReason;
    } else {
        Message = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop",
                                                 "/org/freedesktop/portal/desktop",
                                                 "org.freedesktop.portal.Inhibit", "Inhibit");
        const QString WindowName =
            FWindow ? QStringLiteral("x11:%1").arg(FWindow, 0, 16) : QString();
        Message << WindowName << PortalIdleFlag << QVariantMap{{"reason", FReason}};
    }
    const QDBusPendingCall Call = Bus.asyncCall(Message, CallTimeoutMs);
    FPending = Call;
    auto* Watcher = new QDBusPendingCallWatcher(Call, this);
    connect(Watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* Finished) {
                Finished->deleteLater();
                Inhibited(*Finished);
            });
}

void TDisplayInhibitor::Inhibited(const QDBusPendingCall& Call) {
    // The destructor may have taken the answer already.
    if (!FPending)
        return;
    FPending.reset();
    const QDBusMessage Reply = Call.reply();
    if (Reply.type() != QDBusMessage::ReplyMessage) {
        const QDBusError Error = Call.error();
        if (FService == TService::ScreenSaver && ServiceMissing(Error)) {
            FService = TService::Portal;
            if (FWanted)
                Inhibit();
            return;
        }
        Failed(Error.message());
        return;
    }
    if (FService == TService::ScreenSaver) {
        const QDBusPendingReply<std::uint32_t> Cookie = Call;
        if (Cookie.isError() || Reply.arguments().size() != 1) {
            Failed(QStringLiteral("unexpected reply from the screen saver"));
            return;
        }
        FCookie = Cookie.value();
    } else {
        const QDBusPendingReply<QDBusObjectPath> Handle = Call;
        if (Handle.isError()) {
            Failed(QStringLiteral("unexpected reply from the desktop portal"));
            return;
        }
        FHandle = Handle.value().path();
    }
    // Given up while the service was answering.
    if (!FWanted)
        Release();
}

void TDisplayInhibitor::Release() {
    QDBusMessage Message;
    if (FCookie) {
        Message = ScreenSaverCall("UnInhibit");
        Message << *FCookie;
        FCookie.reset();
    } else if (!FHandle.isEmpty()) {
        Message = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", FHandle,
                                                 "org.freedesktop.portal.Request", "Close");
        FHandle.clear();
    } else {
        return;
    }
    FReleasing = QDBusConnection::sessionBus().asyncCall(Message, CallTimeoutMs);
}

void TDisplayInhibitor::Failed(const QString& Text) {
    if (FToldFailure)
        return;
    FToldFailure = true;
    std::fprintf(stderr, "emberlyn: cannot keep the display awake: %s\n", qPrintable(Text));
}
