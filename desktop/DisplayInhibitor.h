#pragma once

#include <QDBusPendingCall>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

// Keeps the session's screen saver and idle blanking away while held:
// org.freedesktop.ScreenSaver on the session bus, or where that service is
// missing the desktop portal's idle inhibition. Every call is asynchronous,
// so a hung service never stalls the caller; a failure is told once on
// standard error and otherwise ignored.
class TDisplayInhibitor : public QObject {
public:
    TDisplayInhibitor(QString Application, QString Reason, QObject* Parent = nullptr);
    // Releases what is held, waiting a moment for the service to hear it.
    ~TDisplayInhibitor() override;

    // Holds one inhibition or none; asking again for what is asked changes
    // nothing. Window: the X window the portal may name the request after.
    void SetHeld(bool Value, std::uint64_t Window = 0);
    bool Wanted() const { return FWanted; }

private:
    enum class TService { ScreenSaver, Portal };
    void Inhibit();
    void Release();
    void Inhibited(const QDBusPendingCall& Call);
    void Failed(const QString& Text);

    QString FApplication;
    QString FReason;
    bool FWanted = false;
    std::uint64_t FWindow = 0;
    TService FService = TService::ScreenSaver;
    // The call that asked for the inhibition, while its answer is awaited.
    std::optional<QDBusPendingCall> FPending;
    // What the service handed back for the held inhibition.
    std::optional<std::uint32_t> FCookie;
    QString FHandle;
    std::optional<QDBusPendingCall> FReleasing;
    bool FToldFailure = false;
};
