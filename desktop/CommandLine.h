#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the command line asks of this run. None of it is ever saved.
struct TCommandLine {
    enum class TRenderer { Auto, GL, Software };
    enum class TTimerAction { Quit, Suspend };

    bool FullScreen = false;
    // Minutes until the fire burns down by itself.
    std::optional<double> TimerMinutes;
    // What happens once the timer's fire is out; none: as the menu says.
    std::optional<TTimerAction> TimerAction;
    std::optional<int> MaxFps;
    // Screensaver mode: draw into a window handed over by the saver.
    bool Root = false;
    std::optional<unsigned long> WindowId;
    // In screensaver mode the fire is silent unless asked for.
    bool Sound = false;
    // The desktop's background, on every monitor or the one Output names; Output also names
    // the monitor of the root window's fire and of the window's full screen.
    bool Background = false;
    QString Output;
    TRenderer Renderer = TRenderer::Auto;

    bool ScreenSaver() const { return Root || WindowId.has_value(); }
};

struct TParsedCommandLine {
    enum class TAction { Run, Help, Version, Error };
    TAction Action = TAction::Run;
    // Help or version for standard output, or the error for standard error.
    QString Text;
    TCommandLine Options;
};

// Needs no application object, so --help and --version work without any
// display. Arguments[0] is the program's name.
TParsedCommandLine ParseCommandLine(const QStringList& Arguments);

// The version the build was made as, the project's own.
QString ProgramVersion();

// An X window id: a positive decimal, or hexadecimal after 0x; 32 bits.
std::optional<unsigned long> ParseWindowId(const QString& Text);

// What the user typed, with its control characters escaped, fit for one line of an error.
QString ShownInLine(const QString& Text);
