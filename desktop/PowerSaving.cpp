/*
 * Folds three system bus properties into the single answer Saving(). Start subscribes to each
 * source and asks for its present value. Replies, change signals and services that come or go lead
 * to Take, which updates the source's flag and calls OnChange only when the combined answer flips.
 * The table in Sources() drives each of these steps, and Kind picks the field a value lands in.
 */
#include "PowerSaving.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

// One property of one service: which field it sets, and how.
struct TPowerSaving::TSource {
    const char* Service;
    const char* Path;
    const char* Interface;
    const char* Property;
    // -1: UPower's OnBattery; 0, 1: the profile, by name.
    int Kind;
};

namespace {

const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

const TPowerSaving::TSource* TPowerSaving::Sources() {
    // Static, so the entries outlive each call: the reply handler in Read keeps a reference to
    // one. A Kind of 0 or more is used as an index into FPowerSaverOf and must stay within its two
    // elements.
    static const TSource All[SourceCount] = {
        {"org.freedesktop.UPower", "/org/freedesktop/UPower", "org.freedesktop.UPower", "OnBattery",
         -1},
        {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles",
         "org.freedesktop.UPower.PowerProfiles", "ActiveProfile", 0},
        {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles", "net.hadess.PowerProfiles",
         "ActiveProfile", 1},
    };
    return All;
}

TPowerSaving::TPowerSaving(QObject* Parent) : QObject(Parent) {}

void TPowerSaving::Start() {
    QDBusConnection Bus = QDBusConnection::systemBus();
    if (!Bus.isConnected())
        return;
    FWatcher = new QDBusServiceWatcher(this);
    FWatcher->setConnection(Bus);
    FWatcher->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    for (int I = 0; I < SourceCount; ++I) {
        const TSource& Source = Sources()[I];
        FWatcher->addWatchedService(QLatin1String(Source.Service));
        // Subscribed before the value is asked for, so a change in between is still heard. The
        // reply comes through the event loop, so Saving() is still false when Start returns.
        Bus.connect(QLatin1String(Source.Service), QLatin1String(Source.Path), PropertiesInterface,
                    QStringLiteral("PropertiesChanged"), this,
                    SLOT(PropertiesChanged(QString, QVariantMap, QStringList)));
        Read(Source);
    }
    // A service that starts, restarts or ends: what it says now, or nothing.
    connect(FWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString& Service, const QString&, const QString& NewOwner) {
                for (int I = 0; I < SourceCount; ++I) {
                    const TSource& Source = Sources()[I];
                    if (Service != QLatin1String(Source.Service))
                        continue;
                    // An empty new owner means the service has left the bus. The invalid QVariant
                    // reads as false or as an empty string, which clears that source's flag.
                    if (NewOwner.isEmpty())
                        Take(Source, QVariant());
                    else
                        Read(Source);
                }
            });
}

void TPowerSaving::Read(const TSource& Source) {
    QDBusMessage Call =
        QDBusMessage::createMethodCall(QLatin1String(Source.Service), QLatin1String(Source.Path),
                                       PropertiesInterface, QStringLiteral("Get"));
    Call << QLatin1String(Source.Interface) << QLatin1String(Source.Property);
    auto* Watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(Call), this);
    connect(Watcher, &QDBusPendingCallWatcher::finished, this,
            [this, &Source](QDBusPendingCallWatcher* Done) {
                const QDBusPendingReply<QDBusVariant> Reply = *Done;
                // An error, such as the service not running, leaves the flags as they were.
                if (Reply.isValid())
                    Take(Source, Reply.value().variant());
                Done->deleteLater();
            });
}

void TPowerSaving::PropertiesChanged(const QString& Interface, const QVariantMap& Changed,
                                     const QStringList&) {
    for (int I = 0; I < SourceCount; ++I) {
        const TSource& Source = Sources()[I];
        // One slot serves the signals of all the sources, so the interface name tells which entry
        // a signal belongs to.
        if (Interface != QLatin1String(Source.Interface))
            continue;
        const auto Found = Changed.constFind(QLatin1String(Source.Property));
        if (Found != Changed.constEnd())
            Take(Source, *Found);
    }
}

void TPowerSaving::Take(const TSource& Source, const QVariant& Value) {
    // Taken before the fields change, to compare afterwards. If the machine is on battery and the
    // profile then turns to power-saver, Saving() is true both times and OnChange stays silent.
    const bool Was = Saving();
    if (Source.Kind < 0) {
        FOnBattery = Value.toBool();
    } else {
        // Each service name has its own flag, so one leaving does not wipe out what the other
        // said: from {true, true}, clearing index 1 still leaves FPowerSaver true.
        FPowerSaverOf[Source.Kind] = Value.toString() == QLatin1String("power-saver");
        FPowerSaver = FPowerSaverOf[0] || FPowerSaverOf[1];
    }
    if (Saving() != Was && OnChange)
        OnChange();
}
