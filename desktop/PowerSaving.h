#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QDBusServiceWatcher;

// Tells when the machine asks programs to spare power: running on battery,
// as UPower says, or in the power-saver profile of the power-profiles
// daemon, under either of the names it has had. Without a system bus, or
// without these services, power is never short.
class TPowerSaving : public QObject {
    Q_OBJECT

public:
    explicit TPowerSaving(QObject* Parent = nullptr);

    void Start();
    bool Saving() const { return FOnBattery || FPowerSaver; }
    // Called when Saving() may have changed.
    std::function<void()> OnChange;

private slots:
    void PropertiesChanged(const QString& Interface, const QVariantMap& Changed,
                           const QStringList& Invalidated);

private:
    struct TSource;
    static constexpr int SourceCount = 3;
    static const TSource* Sources();
    void Read(const TSource& Source);
    void Take(const TSource& Source, const QVariant& Value);

    QDBusServiceWatcher* FWatcher = nullptr;
    bool FOnBattery = false;
    // Per source of the profile, the newer name first.
    bool FPowerSaverOf[2] = {false, false};
    bool FPowerSaver = false;
};
