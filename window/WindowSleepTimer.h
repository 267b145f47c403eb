#pragma once

#include "SleepTimer.h"

#include <QObject>

class QAction;
class QActionGroup;
class QTimer;

// The window's sleep timer: its submenu, and Qt's timers that say when to
// look at the shared timer again. It tells the form what to do; the form
// decides how the night ends.
class TWindowSleepTimer : public QObject {
    Q_OBJECT

public:
    // The submenu's items this keeps up to date; each time carries its
    // "Minutes".
    struct TMenu {
        QActionGroup* Times = nullptr;
        QAction* Left = nullptr;
        QAction* Add = nullptr;
    };

    TWindowSleepTimer(TFlame2D& Flame, const TMenu& Menu, QObject* Parent);

    void SetClocks(TClock Clock, TClock AwakeClock);
    // Minutes until the burn-down, or 0 for none; a burn-down under way is lit again.
    void Set(double Minutes);
    // Moves a running timer's deadline on; a burn-down under way is left be.
    void AddMinutes(double Minutes);
    std::int64_t DeadlineNs() const { return FTimer.DeadlineNs(); }
    // Multiplied into the sound's gain: 1 but while the burn-down fades it to 0.
    float FadeGain() const { return FTimer.FadeGain(); }
    bool BurntOut() const { return FTimer.FadedOut(); }
    bool BurningDown() const { return FTimer.BurningDown(); }
    bool SleptPastDeadline() const { return FTimer.SleptPastDeadline(); }

signals:
    // An item of the submenu was picked.
    void Picked();
    void FadeGainChanged(float Gain);
    void Relit();
    // Time of the burn-down passed: a view that paints no frames advances
    // the flame by it.
    void Burning(float Seconds);
    // The fade is over. The end keeps to the clock, not to the picture:
    // unseen, the flame may not be drawn at all, yet the night must end on time.
    void Ended();

private:
    // Looks at the deadline: on every tick, and when the computer wakes.
    void Tick();
    void BurnDownTick();
    void UpdateCaption();
    int MsUntilDue() const;

    TSleepTimer FTimer;
    const TMenu FMenu;
    QTimer* FDeadline = nullptr;
    QTimer* FCaption = nullptr;
    QTimer* FBurnDown = nullptr;
};
