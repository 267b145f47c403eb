#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;
class QTimer;
struct _XDisplay;

// Tells when the screen shows nothing of the desktop: the X server's own
// screen saver is on, the monitor is switched off by DPMS, or the session's
// screen saver says on the bus that it is active. Where none of these is
// known the screen counts as shown.
class TScreenBlank : public QObject {
    Q_OBJECT

public:
    explicit TScreenBlank(QObject* Parent = nullptr);
    ~TScreenBlank() override;

    // Saver states are watched only when SaverToo: a program running as the
    // screen saver is what the blank screen shows.
    void Start(bool SaverToo);
    bool Blank() const { return FServerSaver || FMonitorOff || FSessionSaver; }
    // Called when Blank() may have changed.
    std::function<void()> OnChange;

private slots:
    void SessionSaverChanged(bool Active);

private:
    void StartX11(bool SaverToo);
    void StartSession();
    void ReadX11();
    void PollMonitor();
    void Set(bool& Field, bool Value);

    // A connection of its own, so the events selected here reach no one else.
    _XDisplay* FDisplay = nullptr;
    QSocketNotifier* FNotifier = nullptr;
    QTimer* FMonitorPoll = nullptr;
    int FSaverEventBase = -1;
    bool FServerSaver = false;
    bool FMonitorOff = false;
    bool FSessionSaver = false;
    bool FSessionHeard = false;
};
