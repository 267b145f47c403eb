// How the sleep timer's night ends: the program quits as Quit does, or
// suspends the computer first.
#include "FSettings.h"

#include "FlameClasses.h"
#include "LivingFire.h"
#include "OpenGLControl.h"
#include "SystemSuspend.h"
#include "WindowSleepTimer.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <cstdio>

void TFormSettings::InitSleepTimer() {
    SleepTimer =
        new TWindowSleepTimer(*Flame, {SleepTimerGroup, MenuSleepLeft, MenuSleepAdd15}, this);
    connect(SleepTimer, &TWindowSleepTimer::Picked, this, [this] { HidePanels(); });
    connect(SleepTimer, &TWindowSleepTimer::FadeGainChanged, this, [this](float Gain) {
        FadeGain = Gain;
        // An inactive window is silent and stays so; a screensaver's sound
        // never follows activation.
        if (isActiveWindow() || (LaunchOptions.ScreenSaver() && LaunchOptions.Sound))
            ApplyVolume();
    });
    connect(SleepTimer, &TWindowSleepTimer::Relit, this, [this] { UpdateDisplayAwake(); });
    connect(SleepTimer, &TWindowSleepTimer::Burning, this, [this](float Seconds) {
        // A view that is not shown paints no frames; the fire burns down all the same.
        if (OpenGLControl && !OpenGLControl->isExposed()) {
            Flame->Advance(Seconds);
            LivingFire->Frame(*Flame, Seconds);
        }
    });
    connect(SleepTimer, &TWindowSleepTimer::Ended, this, [this] { SleepTimerEnded(); });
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
    SleepTimer->Set(Minutes);
}

void TFormSettings::SleepTimerEnded() {
    UpdateDisplayAwake();
    // A screensaver never suspends the computer, and a saved choice of the
    // menu is not the background's: only its command line is.
    const bool Suspend = LaunchOptions.ScreenSaver()
                             ? LaunchOptions.Background &&
                                   LaunchOptions.TimerAction == TCommandLine::TTimerAction::Suspend
                             : MenuSleepSuspend->isChecked();
    // Suspending again just after the user woke the computer would be the
    // last thing they want.
    if (Suspend && !SleepTimer->SleptPastDeadline())
        SuspendAndQuit();
    else
        Quit();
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
