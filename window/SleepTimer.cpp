// The sleep timer: when it runs out the fire burns down, the sound fades
// away, and the program quits as Quit does, or suspends the computer first.
#include "FSettings.h"

#include "FlameClasses.h"
#include "OpenGLControl.h"
#include "SystemSuspend.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

constexpr double FadeSeconds = 30.0;
// Often enough that the fade has no audible steps, whatever the frame rate.
constexpr int BurnDownTickMs = 20;
constexpr int CaptionTickMs = 1000;
constexpr double AddedMinutes = 15;
// More than any stall of a busy machine between two looks at the clocks.
constexpr std::int64_t SleptAtLeastNs = 2'000'000'000;

} // namespace

// Qt's timers follow the monotonic clock, which stands still in suspend;
// they only say when to look at the deadline again.
int TFormSettings::MsUntil(std::int64_t DeadlineNs) const {
    const std::int64_t Left = DeadlineNs - Clock();
    return int(std::clamp<std::int64_t>((Left + 999'999) / 1'000'000, 1, CaptionTickMs));
}

void TFormSettings::InitSleepTimer() {
    SleepTimer = new QTimer(this);
    SleepTimer->setSingleShot(true);
    // A coarse timer may be minutes late over two hours.
    SleepTimer->setTimerType(Qt::PreciseTimer);
    connect(SleepTimer, &QTimer::timeout, this, [this] { SleepTimerTick(); });
    SleepCaptionTimer = new QTimer(this);
    SleepCaptionTimer->setInterval(CaptionTickMs);
    connect(SleepCaptionTimer, &QTimer::timeout, this, [this] { SleepTimerTick(); });
    BurnDownTimer = new QTimer(this);
    BurnDownTimer->setInterval(BurnDownTickMs);
    BurnDownTimer->setTimerType(Qt::PreciseTimer);
    connect(BurnDownTimer, &QTimer::timeout, this, [this] { BurnDownTick(); });
    // Not through MenuClick, whose radio items are the colours.
    for (QAction* Item : SleepTimerGroup->actions())
        connect(Item, &QAction::triggered, this, [this, Item] {
            HidePanels();
            SetSleepTimer(Item->property("Minutes").toDouble());
        });
    connect(MenuSleepAdd15, &QAction::triggered, this, [this] {
        HidePanels();
        AddSleepMinutes(AddedMinutes);
    });
    for (QAction* Item : SleepActionGroup->actions())
        connect(Item, &QAction::triggered, this, [this] {
            HidePanels();
            // The user's own choice, saved from now on.
            TimerActionFromCommandLine = false;
        });
    if (LaunchOptions.TimerMinutes)
        SetSleepTimer(*LaunchOptions.TimerMinutes);
}

void TFormSettings::SetSleepTimer(double Minutes) {
    if (Flame->BurningDown()) {
        Flame->Relight();
        BurnDownTimer->stop();
        FadeGain = 1.0f;
        BurntOut = false;
        if (isActiveWindow())
            ApplyVolume();
        UpdateDisplayAwake();
    }
    QAction* Matching = nullptr;
    for (QAction* Item : SleepTimerGroup->actions())
        if (Item->property("Minutes").toDouble() == Minutes)
            Matching = Item;
    if (Matching)
        Matching->setChecked(true);
    else if (QAction* Checked = SleepTimerGroup->checkedAction())
        Checked->setChecked(false);
    if (Minutes > 0) {
        const auto Left = std::chrono::milliseconds(std::llround(Minutes * 60000.0));
        SleepDeadlineNs = Clock() + std::chrono::nanoseconds(Left).count();
        SleptSinceLastLook();
        WokeAfterDeadline = false;
        SleepTimer->start(MsUntil(SleepDeadlineNs));
        SleepCaptionTimer->start();
    } else {
        SleepTimer->stop();
        SleepCaptionTimer->stop();
    }
    MenuSleepAdd15->setEnabled(SleepTimer->isActive());
    UpdateSleepTimerCaption();
}

void TFormSettings::AddSleepMinutes(double Minutes) {
    if (!SleepTimer->isActive())
        return;
    SleepDeadlineNs += std::llround(Minutes * 60e9);
    SleepTimer->start(MsUntil(SleepDeadlineNs));
    UpdateSleepTimerCaption();
}

bool TFormSettings::SleptSinceLastLook() {
    const std::int64_t Boot = Clock(), Awake = AwakeClock();
    const bool Slept = (Boot - LastLookBootNs) - (Awake - LastLookAwakeNs) > SleptAtLeastNs;
    LastLookBootNs = Boot;
    LastLookAwakeNs = Awake;
    return Slept;
}

void TFormSettings::SleepTimerTick() {
    if (!SleepCaptionTimer->isActive())
        return;
    const bool Slept = SleptSinceLastLook();
    if (Clock() >= SleepDeadlineNs) {
        // Suspending again just after the user woke the computer would be
        // the last thing they want.
        WokeAfterDeadline = Slept;
        SleepTimerExpired();
        return;
    }
    if (!SleepTimer->isActive())
        SleepTimer->start(MsUntil(SleepDeadlineNs));
    UpdateSleepTimerCaption();
}

void TFormSettings::ApplyTimerActionOption() {
    if (!LaunchOptions.TimerAction)
        return;
    SavedTimerSuspend = MenuSleepSuspend->isChecked();
    TimerActionFromCommandLine = true;
    (*LaunchOptions.TimerAction == TCommandLine::TTimerAction::Suspend ? MenuSleepSuspend
                                                                       : MenuSleepQuit)
        ->setChecked(true);
}

void TFormSettings::KeepSavedTimerAction() {
    // The command line chose for this run only.
    if (TimerActionFromCommandLine)
        (SavedTimerSuspend ? MenuSleepSuspend : MenuSleepQuit)->setChecked(true);
    TimerActionFromCommandLine = false;
}

void TFormSettings::UpdateSleepTimerCaption() {
    if (!SleepTimer->isActive()) {
        MenuSleepLeft->setVisible(false);
        return;
    }
    const double Seconds = double(std::max<std::int64_t>(SleepDeadlineNs - Clock(), 0)) / 1e9;
    const int Minutes = std::max(1, int(std::ceil(Seconds / 60.0)));
    MenuSleepLeft->setText(Minutes == 1 ? tr("1 minute left") : tr("%1 minutes left").arg(Minutes));
    MenuSleepLeft->setVisible(true);
}

void TFormSettings::SleepTimerExpired() {
    SleepTimer->stop();
    SleepCaptionTimer->stop();
    MenuSleepAdd15->setEnabled(false);
    UpdateSleepTimerCaption();
    Flame->BurnDown();
    FadeGain = 1.0f;
    BurnDownStartNs = BurnDownLastTickNs = Clock();
    BurnDownTimer->start();
}

void TFormSettings::BurnDownTick() {
    const std::int64_t Now = Clock();
    const double Left = std::max(0.0, 1.0 - double(Now - BurnDownStartNs) / 1e9 / FadeSeconds);
    // Quieter sooner than a straight line, as the ear hears it, and no kink at the end.
    FadeGain = static_cast<float>(Left * Left);
    // An inactive window is silent and stays so; a screensaver's sound
    // never follows activation.
    if (isActiveWindow() || (LaunchOptions.ScreenSaver() && LaunchOptions.Sound))
        ApplyVolume();
    // A view that is not shown paints no frames; the fire burns down all the same.
    if (OpenGLControl && !OpenGLControl->isExposed())
        Flame->Advance(static_cast<float>(double(Now - BurnDownLastTickNs) / 1e9));
    BurnDownLastTickNs = Now;
    if (SleptSinceLastLook())
        WokeAfterDeadline = true;
    // The end keeps to the clock, not to the picture: unseen, the flame may
    // not be drawn at all, yet the night must end on time. Seen, it has
    // long burnt out by now.
    if (Left == 0.0) {
        BurnDownTimer->stop();
        BurntOut = true;
        UpdateDisplayAwake();
        // A screensaver never suspends the computer, and a saved choice
        // of the menu is not the background's: only its command line is.
        const bool Suspend =
            LaunchOptions.ScreenSaver()
                ? LaunchOptions.Background &&
                      LaunchOptions.TimerAction == TCommandLine::TTimerAction::Suspend
                : MenuSleepSuspend->isChecked();
        if (Suspend && !WokeAfterDeadline)
            SuspendAndQuit();
        else
            Quit();
    }
}

void TFormSettings::Quit() {
    // A screensaver's window was never shown and has nothing to save.
    if (LaunchOptions.ScreenSaver())
        QCoreApplication::exit(0);
    else
        close();
}

void TFormSettings::SuspendAndQuit() {
    SuspendSystem(this, [this](const QString& Error) {
        // Refused or not there: the night ends as it would have.
        if (!Error.isEmpty())
            std::fprintf(stderr, "emberlyn: could not suspend the computer: %s\n",
                         Error.toLocal8Bit().constData());
        Quit();
    });
}
