/*
 * Sends one asynchronous call over the system bus and brings the outcome back through the event
 * loop. Both the missing bus and the answered call end in Done, and Context owns whatever is still
 * waiting.
 */
#include "SystemSuspend.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QTimer>

namespace {

// A logind that never answers must not keep the program from quitting.
constexpr int AnswerTimeoutMs = 10000;

} // namespace

void SuspendSystem(QObject* Context, std::function<void(const QString& Error)> Done) {
    QDBusConnection Bus = QDBusConnection::systemBus();
    if (!Bus.isConnected()) {
        // Queued even though the failure is known, so Done never runs before SuspendSystem
        // returns.
        QTimer::singleShot(0, Context, [Done = std::move(Done), Error = Bus.lastError().message()] {
            Done(Error.isEmpty() ? QStringLiteral("no system bus") : Error);
        });
        return;
    }
    QDBusMessage Call =
        QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                       "org.freedesktop.login1.Manager", "Suspend");
    // Not interactive: where authorisation is lacking, an error comes back instead of a prompt.
    Call << false;
    auto* Watcher = new QDBusPendingCallWatcher(Bus.asyncCall(Call, AnswerTimeoutMs), Context);
    QObject::connect(Watcher, &QDBusPendingCallWatcher::finished, Context,
                     [Done = std::move(Done)](QDBusPendingCallWatcher* Finished) {
                         // Deleted later because the watcher is still emitting this signal.
                         Finished->deleteLater();
                         const QDBusPendingReply<> Reply = *Finished;
                         Done(Reply.isError() ? Reply.error().message() : QString());
                     });
}
