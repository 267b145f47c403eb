#include "DisplayInhibitor.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QThread>
#include <QVariantMap>
#include <cstdio>

namespace {

const QString ScreenSaverName = QStringLiteral("org.freedesktop.ScreenSaver");
const QString PortalName = QStringLiteral("org.freedesktop.portal.Desktop");
// Long enough for a portal that is being started on demand.
constexpr int CallTimeoutMs = 5000;
// Quitting waits this long at most for an answer still owed, and again for
// the bus to take the release.
constexpr int QuitAnswerWaitMs = 150;
constexpr int QuitFlushWaitMs = 50;
constexpr std::uint32_t PortalIdleFlag = 8;

QDBusMessage ScreenSaverCall(const QString& Method) {
    return QDBusMessage::createMethodCall(ScreenSaverName, "/org/freedesktop/ScreenSaver",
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
    : QObject(Parent), FApplication(std::move(Application)), FReason(std::move(Reason)) {
    QDBusConnection Bus = QDBusConnection::sessionBus();
    if (!Bus.isConnected())
        return;
    FWatcher = new QDBusServiceWatcher(this);
    FWatcher->setConnection(Bus);
    FWatcher->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    FWatcher->setWatchedServices({ScreenSaverName, PortalName});
    connect(FWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &TDisplayInhibitor::OwnerChanged);
}

TDisplayInhibitor::~TDisplayInhibitor() {
    FWanted = false;
    // An inhibition asked for and not yet granted is released if granted in
    // a moment; a service slower than that hears of it when this process
    // leaves the bus.
    if (FPending) {
        const QDeadlineTimer Deadline(QuitAnswerWaitMs);
        while (!FPending->isFinished() && !Deadline.hasExpired())
            QThread::msleep(2);
        if (FPending->isFinished())
            Inhibited(*FPending);
    }
    Release();
    if (FReleasing && !FReleasing->isFinished()) {
        // Messages leave in order: once the bus has answered this, it has the
        // release too, even if the process ends before the service replies.
        const QDBusMessage Flush = QDBusMessage::createMethodCall(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId");
        QDBusConnection::sessionBus().call(Flush, QDBus::Block, QuitFlushWaitMs);
    }
}

void TDisplayInhibitor::SetHeld(bool Value, std::uint64_t Window, bool HeldElsewhere) {
    FWindow = Window;
    FHeldElsewhere = HeldElsewhere;
    if (Value == FWanted)
        return;
    FWanted = Value;
    if (FPending)
        return; // the answer decides
    if (Value)
        Inhibit(TService::ScreenSaver);
    else
        Release();
}

void TDisplayInhibitor::Inhibit(TService Service) {
    QDBusConnection Bus = QDBusConnection::sessionBus();
    if (!Bus.isConnected()) {
        Failed(Bus.lastError().isValid() ? Bus.lastError().message()
                                         : QStringLiteral("no session bus"));
        return;
    }
    FService = Service;
    QDBusMessage Message;
    if (Service == TService::ScreenSaver) {
        Message = ScreenSaverCall("Inhibit");
        Message << FApplication << FReason;
    } else {
        Message = QDBusMessage::createMethodCall(PortalName, "/org/freedesktop/portal/desktop",
                                                 "org.freedesktop.portal.Inhibit", "Inhibit");
        const QString WindowName =
            FWindow ? QStringLiteral("x11:%1").arg(FWindow, 0, 16) : QString();
        Message << WindowName << PortalIdleFlag << QVariantMap{{"reason", FReason}};
    }
    const QDBusPendingCall Call = Bus.asyncCall(Message, CallTimeoutMs);
    FPending = Call;
    FPendingStale = false;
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
    const bool Stale = FPendingStale;
    FPendingStale = false;
    const QDBusMessage Reply = Call.reply();
    if (Reply.type() != QDBusMessage::ReplyMessage) {
        const QDBusError Error = Call.error();
        if (Stale) {
            // Lost with the owner that left; the new one is asked afresh.
            if (FWanted)
                Inhibit(TService::ScreenSaver);
            return;
        }
        if (FService == TService::ScreenSaver && ServiceMissing(Error)) {
            if (FWanted)
                Inhibit(TService::Portal);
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
    FHolder = Reply.service();
    if (FGone.contains(FHolder)) {
        // Granted by an owner that has left since: nothing is held.
        Forget();
        if (FWanted)
            Inhibit(TService::ScreenSaver);
        return;
    }
    // Given up while the service was answering.
    if (!FWanted)
        Release();
}

void TDisplayInhibitor::OwnerChanged(const QString& Name, const QString& OldOwner,
                                     const QString& NewOwner) {
    if (!OldOwner.isEmpty())
        FGone.insert(OldOwner);
    const QString Asked = FService == TService::ScreenSaver ? ScreenSaverName : PortalName;
    if (FPending && Name == Asked)
        FPendingStale = true;
    if (Held() && !OldOwner.isEmpty() && OldOwner == FHolder) {
        // The hold went with its owner; its cookie means nothing to the next.
        Forget();
        if (FWanted && !FPending)
            Inhibit(TService::ScreenSaver);
        return;
    }
    // A service come to the bus answers a hold that found none.
    if (!NewOwner.isEmpty() && FWanted && !Held() && !FPending)
        Inhibit(TService::ScreenSaver);
}

void TDisplayInhibitor::Forget() {
    FCookie.reset();
    FHandle.clear();
    FHolder.clear();
}

void TDisplayInhibitor::Release() {
    if (!Held())
        return;
    // Sent to the connection that granted it, never to whoever owns the
    // name by now.
    QDBusMessage Message;
    if (FCookie) {
        Message = QDBusMessage::createMethodCall(FHolder, "/org/freedesktop/ScreenSaver",
                                                 "org.freedesktop.ScreenSaver", "UnInhibit");
        Message << *FCookie;
    } else {
        Message = QDBusMessage::createMethodCall(FHolder, FHandle, "org.freedesktop.portal.Request",
                                                 "Close");
    }
    Forget();
    FReleasing = QDBusConnection::sessionBus().asyncCall(Message, CallTimeoutMs);
}

void TDisplayInhibitor::Failed(const QString& Text) {
    if (FToldFailure || FHeldElsewhere)
        return;
    FToldFailure = true;
    std::fprintf(stderr, "emberlyn: cannot keep the display awake: %s\n", qPrintable(Text));
}
