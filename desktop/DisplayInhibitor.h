#pragma once

#include <QDBusPendingCall>
#include <QObject>
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>

class QDBusServiceWatcher;

// Keeps the session's screen saver and idle blanking away while held:
// org.freedesktop.ScreenSaver on the session bus, or where that service is
// missing the desktop portal's idle inhibition. Every call is asynchronous,
// so a hung service never stalls the caller; a failure is told once on
// standard error and otherwise ignored. A hold is taken again when its
// service comes (back) on the bus.
class TDisplayInhibitor : public QObject {
public:
    TDisplayInhibitor(QString Application, QString Reason, QObject* Parent = nullptr);
    // Releases what is held, waiting a moment at most for the bus to take it.
    ~TDisplayInhibitor() override;

    // Holds one inhibition or none; asking again for what is asked changes
    // nothing. Window: the X window the portal may name the request after.
    // HeldElsewhere: the display is kept awake by other means, so a failure
    // here leaves nothing undone and is not told.
    void SetHeld(bool Value, std::uint64_t Window = 0, bool HeldElsewhere = false);
    bool Wanted() const { return FWanted; }
    // Granted by a service and not yet released.
    bool Held() const { return FCookie || !FHandle.isEmpty(); }

private:
    enum class TService { ScreenSaver, Portal };
    void Inhibit(TService Service);
    void Release();
    void Forget();
    void Inhibited(const QDBusPendingCall& Call);
    void OwnerChanged(const QString& Name, const QString& OldOwner, const QString& NewOwner);
    void Failed(const QString& Text);

    QString FApplication;
    QString FReason;
    bool FWanted = false;
    std::uint64_t FWindow = 0;
    // The service asked, or holding.
    TService FService = TService::ScreenSaver;
    // The call that asked for the inhibition, while its answer is awaited.
    std::optional<QDBusPendingCall> FPending;
    // The service changed hands while it was asked: its answer is void.
    bool FPendingStale = false;
    // What the service handed back for the held inhibition, and who did.
    std::optional<std::uint32_t> FCookie;
    QString FHandle;
    QString FHolder;
    std::optional<QDBusPendingCall> FReleasing;
    // Connections seen leaving the bus; their names are never given again.
    QSet<QString> FGone;
    QDBusServiceWatcher* FWatcher = nullptr;
    bool FToldFailure = false;
    bool FHeldElsewhere = false;
};
