// Emberlyn: a fire burning in a window.
#include "Background.h"
#include "CommandLine.h"
#include "FAbout.h"
#include "FSettings.h"
#include "Platform.h"
#include "ScreenSaver.h"
#include "SystemSuspend.h"
#include "TerminationSignals.h"
#include "Translations.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The monitor --output names is among Names; else says which are, in one line, and false.
bool OutputKnown(const QString& Name, const QStringList& Names) {
    if (Name.isEmpty() || Names.contains(Name))
        return true;
    std::fprintf(stderr, "emberlyn: --output '%s': no such output (there are: %s)\n",
                 ShownInLine(Name).toLocal8Bit().constData(),
                 Names.isEmpty() ? "none" : Names.join(", ").toLocal8Bit().constData());
    return false;
}

// The fire drawn into a window a screensaver hands over, until the saver
// ends it by a signal or by destroying the window. Nothing is saved.
int RunScreenSaver(int Argc, char** Argv, const TCommandLine& Options) {
    // Savers may stop a program the moment it starts.
    CatchTerminationSignals();
    // The window handed over is an X11 window, whatever the session is.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    auto Target = std::make_unique<TScreenSaverTarget>();
    if (!Target->Open(Options.WindowId)) {
        std::fprintf(stderr, "emberlyn: %s\n", Target->Error().toLocal8Bit().constData());
        return 1;
    }
    // A saver's own window is one monitor's already; the root's fire may keep to one.
    if (Target->IsRoot()) {
        QStringList Names;
        for (const TScreenMonitor& Monitor : Target->Monitors())
            Names << Monitor.Name;
        if (!OutputKnown(Options.Output, Names))
            return 2;
    }
    QApplication Application(Argc, Argv);
    const TTranslations Translations;
    Target->Watch();
    FormSettings = new TFormSettings(Options);
    QuitOnTerminationSignals(FormSettings);
    FormSettings->StartScreenSaver(*Target);
    const int Result = Application.exec();
    // The view leaves the target's window before the target goes, and the
    // target before the application. Placed in the target's window, the
    // view became its child: the form takes it down itself, while all it
    // draws from is still there.
    FormSettings->DestroyGLControl();
    delete FormSettings;
    FormSettings = nullptr;
    Target.reset();
    return Result;
}

// The night's end the timer action asks for, once the Wayland background
// is gone: a program of its own for the moment of one D-Bus call.
void SuspendTheComputer(int Argc, char** Argv) {
    QCoreApplication Application(Argc, Argv);
    SuspendSystem(&Application, [](const QString& Error) {
        // Refused or not there: the night ends as it would have.
        if (!Error.isEmpty())
            std::fprintf(stderr, "emberlyn: could not suspend the computer: %s\n",
                         Error.toLocal8Bit().constData());
        QCoreApplication::exit(0);
    });
    Application.exec();
}

// The fire as the desktop's background: on Wayland a client of its own,
// without Qt; on X11 in the root window, as a screensaver draws there.
int RunAsBackground(int Argc, char** Argv, TCommandLine Options) {
    // QT_QPA_PLATFORM has the last word here too: xcb draws into the X
    // server's root window even in a Wayland session.
    bool Wayland = WaylandSession();
    if (const char* Chosen = std::getenv("QT_QPA_PLATFORM"); Chosen && *Chosen) {
        const std::string NoDisplay = ChoosePlatform();
        if (!NoDisplay.empty()) {
            std::fprintf(stderr, "%s\n", NoDisplay.c_str());
            return 1;
        }
        Wayland = WaylandChosen();
    }
    if (Wayland) {
        if (Options.Renderer == TCommandLine::TRenderer::GL) {
            std::fputs("emberlyn: --renderer gl: the Wayland background is drawn by the CPU\n",
                       stderr);
            return 2;
        }
        TBackgroundOptions Background;
        Background.Output = Options.Output.toStdString();
        Background.MaxFps = Options.MaxFps.value_or(0);
        Background.TimerMinutes = Options.TimerMinutes.value_or(0.0);
        Background.Sound = Options.Sound;
        if (Options.TimerAction == TCommandLine::TTimerAction::Suspend)
            Background.BurntOut = [Argc, Argv] { SuspendTheComputer(Argc, Argv); };
        return RunBackground(Background);
    }
    // The root window itself, not a saver's window handed over.
    unsetenv("XSCREENSAVER_WINDOW");
    Options.Root = true;
    const int Result = RunScreenSaver(Argc, Argv, Options);
    std::fflush(nullptr);
    _exit(Result);
}

} // namespace

int main(int Argc, char** Argv) {
    QStringList Arguments;
    for (int I = 0; I < Argc; ++I)
        Arguments << QString::fromLocal8Bit(Argv[I]);
    if (!Arguments.isEmpty())
        Arguments[0] = QFileInfo(Arguments[0]).fileName();
    const TParsedCommandLine Parsed = ParseCommandLine(Arguments);
    switch (Parsed.Action) {
    case TParsedCommandLine::TAction::Help:
    case TParsedCommandLine::TAction::Version:
        std::fputs(Parsed.Text.toLocal8Bit().constData(), stdout);
        return 0;
    case TParsedCommandLine::TAction::Error:
        std::fputs(Parsed.Text.toLocal8Bit().constData(), stderr);
        return 2;
    case TParsedCommandLine::TAction::Run:
        break;
    }

    if (Parsed.Options.Background)
        return RunAsBackground(Argc, Argv, Parsed.Options);
    if (Parsed.Options.ScreenSaver()) {
        const int Result = RunScreenSaver(Argc, Argv, Parsed.Options);
        // The saver waits for the program to end before it shows the desktop
        // again; the libraries' own finalizers (the GL driver's above all)
        // take longer than the whole teardown and have nothing to keep.
        std::fflush(nullptr);
        _exit(Result);
    }
    // Qt aborts with a core dump when it finds no display; say it plainly.
    const std::string NoDisplay = ChoosePlatform();
    if (!NoDisplay.empty()) {
        std::fprintf(stderr, "%s\n", NoDisplay.c_str());
        return 1;
    }
    QApplication Application(Argc, Argv);
    const TTranslations Translations;
    QStringList Names;
    for (const QScreen* Screen : QGuiApplication::screens())
        Names << Screen->name();
    if (!OutputKnown(Parsed.Options.Output, Names))
        return 2;

    FormSettings = new TFormSettings(Parsed.Options);
    // Parented to the main window so it opens centred over it.
    AboutBox = new TAboutBox(FormSettings);
    CloseOnTerminationSignals(FormSettings);
    // Full screen on the monitor named: the window opens there, and fills the monitor it is on.
    if (!Parsed.Options.Output.isEmpty())
        for (QScreen* Screen : QGuiApplication::screens())
            if (Screen->name() == Parsed.Options.Output) {
                FormSettings->setScreen(Screen);
                FormSettings->move(Screen->availableGeometry().center() -
                                   FormSettings->rect().center());
            }
    FormSettings->show();
    if (Parsed.Options.FullScreen)
        FormSettings->SetFullScreen(true);
    const int Result = Application.exec();

    delete FormSettings;
    FormSettings = nullptr;
    AboutBox = nullptr;
    return Result;
}
