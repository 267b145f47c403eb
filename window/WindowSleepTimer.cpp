/*
 * Drives the shared sleep timer from Qt's timers and keeps its submenu in step. While a time is
 * set, the deadline and caption timers both lead to Tick(), which looks at the shared timer. Once
 * that reports the burn-down, they stop and a faster timer takes over, sending out the gain and
 * elapsed time until the fade is over. Set() can go back from there to a new deadline or to none.
 */
#include "WindowSleepTimer.h"

#include <QAction>
#include <QActionGroup>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Often enough that the fade has no audible steps, whatever the frame rate.
constexpr int BurnDownTickMs = 20;
constexpr int CaptionTickMs = 1000;
constexpr double AddedMinutes = 15;

} // namespace

TWindowSleepTimer::TWindowSleepTimer(TFlame2D& Flame, const TMenu& Menu, QObject* Parent)
    : QObject(Parent), FTimer(Flame), FMenu(Menu) {
    FDeadline = new QTimer(this);
    FDeadline->setSingleShot(true);
    // A coarse timer may be minutes late over two hours.
    FDeadline->setTimerType(Qt::PreciseTimer);
    connect(FDeadline, &QTimer::timeout, this, [this] { Tick(); });
    FCaption = new QTimer(this);
    FCaption->setInterval(CaptionTickMs);
    connect(FCaption, &QTimer::timeout, this, [this] { Tick(); });
    FBurnDown = new QTimer(this);
    FBurnDown->setInterval(BurnDownTickMs);
    FBurnDown->setTimerType(Qt::PreciseTimer);
    connect(FBurnDown, &QTimer::timeout, this, [this] { BurnDownTick(); });
    for (QAction* Item : FMenu.Times->actions())
        connect(Item, &QAction::triggered, this, [this, Item] {
            emit Picked();
            Set(Item->property("Minutes").toDouble());
        });
    connect(FMenu.Add, &QAction::triggered, this, [this] {
        emit Picked();
        AddMinutes(AddedMinutes);
    });
}

void TWindowSleepTimer::SetClocks(TClock Clock, TClock AwakeClock) {
    FTimer.SetClocks(std::move(Clock), std::move(AwakeClock));
}

// Qt's timers follow the monotonic clock, which stands still in suspend;
// they only say when to look at the deadline again.
int TWindowSleepTimer::MsUntilDue() const {
    // Rounds up to whole milliseconds, so the timer doesn't fire just short of the deadline:
    // 2,500,000 ns gives 3 ms. An overdue deadline gives 1, and a distant one is looked at again
    // after a second.
    const std::int64_t Left = FTimer.LeftNs();
    return int(std::clamp<std::int64_t>((Left + 999'999) / 1'000'000, 1, CaptionTickMs));
}

void TWindowSleepTimer::Set(double Minutes) {
    // Asked before the new time is set, since that relights the flame and the old state would be
    // lost.
    const bool WasBurningDown = FTimer.BurningDown();
    FTimer.Set(Minutes);
    if (WasBurningDown) {
        FBurnDown->stop();
        emit FadeGainChanged(FTimer.FadeGain());
        emit Relit();
    }
    QAction* Matching = nullptr;
    for (QAction* Item : FMenu.Times->actions())
        if (Item->property("Minutes").toDouble() == Minutes)
            Matching = Item;
    // A time that no item carries leaves the submenu without a check mark.
    if (Matching)
        Matching->setChecked(true);
    else if (QAction* Checked = FMenu.Times->checkedAction())
        Checked->setChecked(false);
    if (FTimer.Running()) {
        FDeadline->start(MsUntilDue());
        FCaption->start();
    } else {
        FDeadline->stop();
        FCaption->stop();
    }
    FMenu.Add->setEnabled(FTimer.Running());
    UpdateCaption();
}

void TWindowSleepTimer::AddMinutes(double Minutes) {
    if (!FTimer.Running())
        return;
    FTimer.AddMinutes(Minutes);
    FDeadline->start(MsUntilDue());
    UpdateCaption();
}

void TWindowSleepTimer::Tick() {
    if (!FTimer.Running())
        return;
    FTimer.Tick();
    if (FTimer.BurningDown()) {
        FDeadline->stop();
        FCaption->stop();
        FMenu.Add->setEnabled(false);
        UpdateCaption();
        FBurnDown->start();
        return;
    }
    // A caption tick may come while the single-shot deadline timer still runs; it is started again
    // only once it has fired.
    if (!FDeadline->isActive())
        FDeadline->start(MsUntilDue());
    UpdateCaption();
}

void TWindowSleepTimer::BurnDownTick() {
    FTimer.Tick();
    // The last gain goes out before Ended(), and stopping the timer first keeps the end from being
    // announced again.
    emit FadeGainChanged(FTimer.FadeGain());
    emit Burning(static_cast<float>(double(FTimer.StepNs()) / 1e9));
    if (FTimer.FadedOut()) {
        FBurnDown->stop();
        emit Ended();
    }
}

void TWindowSleepTimer::UpdateCaption() {
    if (!FTimer.Running()) {
        FMenu.Left->setVisible(false);
        return;
    }
    const double Seconds = double(FTimer.LeftNs()) / 1e9;
    // Rounds up: 61 seconds show as 2 minutes, 60 as 1, and never less than 1.
    const int Minutes = std::max(1, int(std::ceil(Seconds / 60.0)));
    FMenu.Left->setText(tr("%n minutes left", nullptr, Minutes));
    FMenu.Left->setVisible(true);
}
