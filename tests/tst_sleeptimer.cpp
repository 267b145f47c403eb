// The sleep timer: the menu's choices in the window, and the real program
// burning down, fading out and quitting by itself.
#include "AudioCapture.h"
#include "FireSound.h"
#include "GuiFixture.h"
#include "LogindStandIn.h"

#include <QActionGroup>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int ImageFrames = 220399; // of the built-in sound, at 22,050 Hz
constexpr int Rate = 44100;         // of the capture: two output frames per image frame

// Frames the wave output writes in one go; a gain set meanwhile is heard from the next.
constexpr qsizetype Update = 1024;
// Blocks of one update each, so that most hold a single gain.
constexpr qsizetype Block = Update;

// The process whose window is active, 0 for none.
qint64 ActivePid() {
    QProcess Ask;
    Ask.start("xdotool", {"getactivewindow", "getwindowpid"});
    Ask.waitForFinished(10000);
    return Ask.readAllStandardOutput().trimmed().toLongLong();
}

// The window of a process, once it shows one.
WId WindowOf(qint64 Pid) {
    QProcess Search;
    Search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(Pid), "--name",
                             "^Emberlyn$"});
    Search.waitForFinished(10000);
    return WId(Search.readAllStandardOutput().split('\n').value(0).toULongLong());
}

// Pixels of the fire view showing any light, in what the X server shows of
// the window; -1 if the window cannot be read. The menu and the border stay
// out of the count.
int LitPixels(WId Window) {
    const QImage Image =
        QGuiApplication::primaryScreen()->grabWindow(Window).toImage().convertToFormat(
            QImage::Format_RGB32);
    if (Image.width() < 100 || Image.height() < 100)
        return -1;
    int Lit = 0;
    for (int Y = Image.height() / 4; Y < Image.height() - 4; ++Y)
        for (int X = 4; X < Image.width() - 4; ++X)
            Lit += (Image.pixel(X, Y) & 0xFFFFFFu) != 0;
    return Lit;
}

// Settings as an earlier run left them, in a home of the test's own.
bool StoreSettings(const QTemporaryDir& Home, const QByteArray& Lines) {
    qputenv("HOME", Home.path().toLocal8Bit());
    QFile File(Home.filePath(".tst_sleeptimer"));
    return File.open(QIODevice::WriteOnly) &&
           File.write("[TApplication.FormSettings]\n" + Lines) > 0;
}

} // namespace

class TestSleepTimer : public QObject {
    Q_OBJECT

    // A private bus standing in for the system bus, with a stand-in logind on it.
    QProcess FSystemBus;
    QTemporaryDir FBusDir;
    QString FSystemAddress;
    std::unique_ptr<TLogindStandIn> FLogind;
    QByteArray LogindCalls() const { return FLogind ? FLogind->Calls() : QByteArray(); }
    void StartLogind(const QStringList& Arguments) {
        FLogind.reset();
        FLogind = std::make_unique<TLogindStandIn>(FSystemAddress, Arguments);
    }
    void StopLogind() { FLogind.reset(); }

    // Picks an item of the submenu as the menu does.
    static void Pick(QAction* Item) {
        QVERIFY(Item && Item->isEnabled() && Item->isVisible());
        Item->trigger();
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fireOutThenQuitOrSuspend_data();
    void fireOutThenQuitOrSuspend();
    void addFifteenMinutesMovesTheDeadline();
    void backgroundSuspendsOnlyWhenAsked_data();
    void backgroundSuspendsOnlyWhenAsked();
    void deadlinePassedInSuspend_data();
    void deadlinePassedInSuspend();
    void timerActionSavedAsItsOwnKey_data();
    void timerActionSavedAsItsOwnKey();
    void menuChoices_data();
    void menuChoices();
    void pickingDuringTheBurnDownRelights_data();
    void pickingDuringTheBurnDownRelights();
    void neverSaved();
    void burnsDownFadesAndQuits();
};

void TestSleepTimer::initTestCase() {
    FSystemBus.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1",
                                     "--address=unix:path=" + FBusDir.filePath("system_bus")});
    QVERIFY(FSystemBus.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return FSystemBus.canReadLine(); }, 10000));
    FSystemAddress = QString::fromLocal8Bit(FSystemBus.readLine()).trimmed();
    // Before anything in the program reaches for the system bus.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", FSystemAddress.toLocal8Bit());
}

void TestSleepTimer::cleanupTestCase() {
    StopLogind();
    FSystemBus.kill();
    FSystemBus.waitForFinished();
}

void TestSleepTimer::fireOutThenQuitOrSuspend_data() {
    QTest::addColumn<bool>("Suspend");
    QTest::addColumn<QString>("Logind"); // "here", "refusing" or "absent"
    QTest::addColumn<QByteArray>("Calls");
    QTest::newRow("quit") << false << "here" << QByteArray();
    QTest::newRow("suspend") << true << "here" << QByteArray("suspend False\n");
    QTest::newRow("suspend refused") << true << "refusing" << QByteArray("refused False\n");
    QTest::newRow("suspend, no logind") << true << "absent" << QByteArray();
}

void TestSleepTimer::fireOutThenQuitOrSuspend() {
    QFETCH(bool, Suspend);
    QFETCH(QString, Logind);
    QFETCH(QByteArray, Calls);
    QTemporaryDir Home;
    qputenv("HOME", Home.path().toLocal8Bit());
    if (Logind == "absent") {
        StopLogind();
    } else {
        StartLogind(Logind == "refusing" ? QStringList{"--refuse"} : QStringList{});
    }
    TMovedClocks Clocks;
    TShownForm Form;
    Clocks.Install(*Form);
    Pick(Suspend ? Form->MenuSleepSuspend : Form->MenuSleepQuit);
    Pick(Form->MenuSleep15);
    Clocks.Pass(15 * 60);
    QVERIFY(QTest::qWaitFor([&] { return Form->Flame->BurningDown(); }, 10000));
    QVERIFY(Form->isVisible());
    // The fade as if it had run its course.
    Clocks.Pass(30);
    QVERIFY(QTest::qWaitFor([&] { return !Form->isVisible(); }, 20000));
    // Asked only once the sound had faded away.
    QVERIFY(Form->SleepTimer->BurntOut());
    QCOMPARE(Form->SleepTimer->FadeGain(), 0.0f);
    QCOMPARE(LogindCalls(), Calls);
    // Quit as Quit does: the settings saved, with the choice.
    QFile File(Home.filePath(".tst_sleeptimer"));
    QVERIFY(File.open(QIODevice::ReadOnly));
    QVERIFY(
        File.readAll().contains(QByteArray("MenuSleepSuspend_Checked=") + (Suspend ? "1" : "0")));
}

void TestSleepTimer::addFifteenMinutesMovesTheDeadline() {
    TShownForm Form;
    QVERIFY(!Form->MenuSleepAdd15->isEnabled());
    Pick(Form->MenuSleep30);
    QVERIFY(Form->MenuSleepAdd15->isEnabled());
    const std::int64_t Before = Form->SleepTimer->DeadlineNs();
    Form->GroupBoxSoundVolume->setVisible(true);
    Pick(Form->MenuSleepAdd15);
    QCOMPARE(Form->SleepTimer->DeadlineNs() - Before, std::int64_t(15) * 60'000'000'000);
    QVERIFY(!Form->GroupBoxSoundVolume->isVisible());
    QCOMPARE(Form->MenuSleepLeft->text(), "45 minutes left");
    QVERIFY(Form->MenuSleep30->isChecked());
    Pick(Form->MenuSleepAdd15);
    QCOMPARE(Form->MenuSleepLeft->text(), "60 minutes left");
    // Nothing to add to once the timer is off, or has run out.
    Pick(Form->MenuSleepOff);
    QVERIFY(!Form->MenuSleepAdd15->isEnabled());
    Form->SetSleepTimer(0.002);
    QVERIFY(Form->MenuSleepAdd15->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return Form->Flame->BurningDown(); }, 10000));
    QVERIFY(!Form->MenuSleepAdd15->isEnabled());
}

void TestSleepTimer::backgroundSuspendsOnlyWhenAsked_data() {
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<QByteArray>("Stored"); // the saved menu choice's line, or none
    QTest::addColumn<QByteArray>("Calls");
    QTest::newRow("background, suspend") << QStringList{"--background", "--timer-action", "suspend"}
                                         << QByteArray() << QByteArray("suspend False\n");
    QTest::newRow("background, quit") << QStringList{"--background", "--timer-action", "quit"}
                                      << QByteArray("MenuSleepSuspend_Checked=1\n") << QByteArray();
    // The menu's choice is the window's; a screensaver never suspends.
    QTest::newRow("background, the menu's suspend")
        << QStringList{"--background"} << QByteArray("MenuSleepSuspend_Checked=1\n")
        << QByteArray();
    QTest::newRow("screensaver, the menu's suspend")
        << QStringList{"--root"} << QByteArray("MenuSleepSuspend_Checked=1\n") << QByteArray();
}

// The X11 background runs as a screensaver on the root window does; its
// night ends as its command line says, once the fire is out.
void TestSleepTimer::backgroundSuspendsOnlyWhenAsked() {
    QFETCH(QStringList, Arguments);
    QFETCH(QByteArray, Stored);
    QFETCH(QByteArray, Calls);
    QTemporaryDir Home;
    QVERIFY(StoreSettings(Home, Stored));
    StartLogind({});
    TParsedCommandLine Parsed =
        ParseCommandLine(QStringList{"emberlyn", "--timer", "15"} + Arguments);
    QVERIFY2(Parsed.Action == TParsedCommandLine::TAction::Run, qPrintable(Parsed.Text));
    // As the program starts the background on X11.
    if (Parsed.Options.Background)
        Parsed.Options.Root = true;
    TMovedClocks Clocks;
    TShownForm Form(false, Parsed.Options);
    Clocks.Install(*Form);
    Clocks.Pass(15 * 60);
    QVERIFY(QTest::qWaitFor([&] { return Form->Flame->BurningDown(); }, 10000));
    Clocks.Pass(30);
    QVERIFY(QTest::qWaitFor([&] { return Form->SleepTimer->BurntOut(); }, 20000));
    if (Calls.isEmpty())
        QCOMPARE(LogindCalls(), Calls);
    else
        QTRY_COMPARE_WITH_TIMEOUT(LogindCalls(), Calls, 10000);
}

void TestSleepTimer::deadlinePassedInSuspend_data() {
    QTest::addColumn<bool>("DuringBurnDown");
    QTest::newRow("asleep at the deadline") << false;
    QTest::newRow("asleep during the burn-down") << true;
}

// Time asleep counts, but a computer just woken is not suspended again: the night ends as Quit.
void TestSleepTimer::deadlinePassedInSuspend() {
    QFETCH(bool, DuringBurnDown);
    QTemporaryDir Home;
    qputenv("HOME", Home.path().toLocal8Bit());
    StartLogind({});
    TMovedClocks Clocks;
    TShownForm Form;
    Clocks.Install(*Form);
    Pick(Form->MenuSleepSuspend);
    Pick(Form->MenuSleep60);
    QCOMPARE(Form->MenuSleepLeft->text(), "60 minutes left");
    // Qt's timers stand still in suspend; the first look after waking finds the time gone.
    Clocks.Sleep(50 * 60);
    QTRY_COMPARE_WITH_TIMEOUT(Form->MenuSleepLeft->text(), "10 minutes left", 5000);
    QVERIFY(!Form->Flame->BurningDown());
    if (DuringBurnDown) {
        Clocks.Pass(10 * 60);
        QVERIFY(QTest::qWaitFor([&] { return Form->Flame->BurningDown(); }, 5000));
        Clocks.Sleep(60);
    } else {
        Clocks.Sleep(11 * 60);
        QVERIFY(QTest::qWaitFor([&] { return Form->Flame->BurningDown(); }, 5000));
        QVERIFY(!Form->MenuSleepLeft->isVisible());
        // The fire still burns down and the sound fades, for all to hear.
        QVERIFY(Form->isVisible());
        Clocks.Pass(30);
    }
    QVERIFY(QTest::qWaitFor([&] { return !Form->isVisible(); }, 20000));
    QVERIFY(Form->SleepTimer->BurntOut());
    QCOMPARE(LogindCalls(), QByteArray());
}

void TestSleepTimer::timerActionSavedAsItsOwnKey_data() {
    QTest::addColumn<QByteArray>("Stored"); // the key's line, or none
    QTest::addColumn<QString>("Option");    // --timer-action, or none
    QTest::addColumn<QString>("Picked");    // the menu item picked, or none
    QTest::addColumn<bool>("Suspend");      // chosen in the run
    QTest::addColumn<QByteArray>("Saved");
    QTest::newRow("no key") << QByteArray() << ""
                            << "" << false << QByteArray("0");
    QTest::newRow("stored suspend") << QByteArray("MenuSleepSuspend_Checked=1\n") << ""
                                    << "" << true << QByteArray("1");
    QTest::newRow("stored quit") << QByteArray("MenuSleepSuspend_Checked=0\n") << ""
                                 << "" << false << QByteArray("0");
    QTest::newRow("picked suspend") << QByteArray() << ""
                                    << "MenuSleepSuspend" << true << QByteArray("1");
    QTest::newRow("picked quit") << QByteArray("MenuSleepSuspend_Checked=1\n") << ""
                                 << "MenuSleepQuit" << false << QByteArray("0");
    // The command line's choice holds for its run only.
    QTest::newRow("option suspend") << QByteArray() << "suspend"
                                    << "" << true << QByteArray("0");
    QTest::newRow("option quit") << QByteArray("MenuSleepSuspend_Checked=1\n") << "quit"
                                 << "" << false << QByteArray("1");
    QTest::newRow("option, then picked") << QByteArray() << "suspend"
                                         << "MenuSleepSuspend" << true << QByteArray("1");
}

void TestSleepTimer::timerActionSavedAsItsOwnKey() {
    QFETCH(QByteArray, Stored);
    QFETCH(QString, Option);
    QFETCH(QString, Picked);
    QFETCH(bool, Suspend);
    QFETCH(QByteArray, Saved);
    QTemporaryDir Home;
    QVERIFY(StoreSettings(Home, "MenuYellow_Checked=1\n" + Stored));
    QStringList Arguments{"emberlyn"};
    if (!Option.isEmpty())
        Arguments << "--timer-action" << Option;
    const TParsedCommandLine Parsed = ParseCommandLine(Arguments);
    QCOMPARE(Parsed.Action, TParsedCommandLine::TAction::Run);
    {
        TShownForm Form(true, Parsed.Options);
        if (!Picked.isEmpty())
            Pick(Form->findChild<QAction*>(Picked));
        QCOMPARE(Form->MenuSleepSuspend->isChecked(), Suspend);
        QCOMPARE(Form->MenuSleepQuit->isChecked(), !Suspend);
        Form->MenuQuit->trigger();
    }
    QFile File(Home.filePath(".tst_sleeptimer"));
    QVERIFY(File.open(QIODevice::ReadOnly));
    const QByteArray Text = File.readAll();
    QVERIFY2(Text.contains("MenuYellow_Checked=1\n"), Text.constData());
    QVERIFY2(Text.contains("\nMenuSleepSuspend_Checked=" + Saved + "\n"), Text.constData());
    File.close();
    // What the next run without the option starts with.
    TShownForm Again;
    QCOMPARE(Again->MenuSleepSuspend->isChecked(), Saved == "1");
}

void TestSleepTimer::menuChoices_data() {
    QTest::addColumn<QStringList>("Picks");
    QTest::addColumn<QString>("Checked");
    QTest::addColumn<QString>("Left"); // the first item, "" when hidden
    QTest::newRow("nothing picked") << QStringList{} << "MenuSleepOff"
                                    << "";
    QTest::newRow("15 minutes") << QStringList{"MenuSleep15"} << "MenuSleep15"
                                << "15 minutes left";
    QTest::newRow("30 minutes") << QStringList{"MenuSleep30"} << "MenuSleep30"
                                << "30 minutes left";
    QTest::newRow("1 hour") << QStringList{"MenuSleep60"} << "MenuSleep60"
                            << "60 minutes left";
    QTest::newRow("2 hours") << QStringList{"MenuSleep120"} << "MenuSleep120"
                             << "120 minutes left";
    QTest::newRow("off again") << QStringList{"MenuSleep30", "MenuSleepOff"} << "MenuSleepOff"
                               << "";
    QTest::newRow("changed mind") << QStringList{"MenuSleep120", "MenuSleep15"} << "MenuSleep15"
                                  << "15 minutes left";
}

void TestSleepTimer::menuChoices() {
    QFETCH(QStringList, Picks);
    QFETCH(QString, Checked);
    QFETCH(QString, Left);
    TShownForm Form;
    // The submenu as the View menu holds it, with the words it shows.
    QCOMPARE(Form->MenuView->actions().value(1), Form->MenuSleepTimer->menuAction());
    QCOMPARE(Form->MenuSleepTimer->title(), "&Sleep Timer");
    QStringList Words;
    for (QAction* Item : Form->MenuSleepTimer->actions())
        if (Item != Form->MenuSleepLeft)
            Words << QString(Item->text()).remove('&');
    QCOMPARE(Words, (QStringList{"Add 15 Minutes", "", "Off", "15 Minutes", "30 Minutes", "1 Hour",
                                 "2 Hours", "", "Quit", "Suspend"}));
    QCOMPARE(Form->MenuSleepTimer->actions().value(0), Form->MenuSleepLeft);

    Form->GroupBoxFlameWidth->setVisible(true);
    for (const QString& Name : Picks)
        Pick(Form->findChild<QAction*>(Name));
    QCOMPARE(Form->SleepTimerGroup->checkedAction()->objectName(), Checked);
    QCOMPARE(Form->MenuSleepLeft->isVisible(), !Left.isEmpty());
    QVERIFY(!Form->MenuSleepLeft->isEnabled());
    if (!Left.isEmpty())
        QCOMPARE(Form->MenuSleepLeft->text(), Left);
    // Like every menu command, a pick puts the panels away.
    QCOMPARE(Form->GroupBoxFlameWidth->isVisible(), Picks.isEmpty());
    QVERIFY(!Form->Flame->BurningDown());
}

void TestSleepTimer::pickingDuringTheBurnDownRelights_data() {
    QTest::addColumn<QString>("Item");
    QTest::addColumn<bool>("Runs");
    QTest::newRow("off") << "MenuSleepOff" << false;
    QTest::newRow("15 minutes") << "MenuSleep15" << true;
    QTest::newRow("2 hours") << "MenuSleep120" << true;
}

void TestSleepTimer::pickingDuringTheBurnDownRelights() {
    QFETCH(QString, Item);
    QFETCH(bool, Runs);
    TShownForm Form;
    QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
    Form->TrackBarSoundVolume->setValue(40);
    // Runs out within moments.
    Form->SetSleepTimer(0.002);
    QVERIFY(QTest::qWaitFor([&] { return Form->Flame->BurningDown(); }, 10000));
    QVERIFY(!Form->MenuSleepLeft->isVisible());
    QVERIFY(QTest::qWaitFor([&] { return SourceGain(*Form) < 0.39f; }, 10000));

    Pick(Form->findChild<QAction*>(Item));
    QVERIFY(!Form->Flame->BurningDown());
    QCOMPARE(SourceGain(*Form), 0.4f);
    QCOMPARE(Form->MenuSleepLeft->isVisible(), Runs);
    // The fire is fed again and stays; the sound stays back.
    QVERIFY(WaitFrames(*Form, 60, 60000));
    QVERIFY(!Form->Flame->BurntOut());
    QVERIFY(Form->isVisible());
    QCOMPARE(SourceGain(*Form), 0.4f);
}

void TestSleepTimer::neverSaved() {
    QTemporaryDir Home;
    qputenv("HOME", Home.path().toLocal8Bit());
    {
        TShownForm Form;
        Pick(Form->MenuSleep60);
        Form->close();
    }
    QFile File(Home.filePath(".tst_sleeptimer"));
    QVERIFY(File.open(QIODevice::ReadOnly));
    QCOMPARE(File.readAll(), FirstRun);
    TShownForm Again;
    QVERIFY(Again->MenuSleepOff->isChecked());
    QVERIFY(!Again->MenuSleepLeft->isVisible());
}

void TestSleepTimer::burnsDownFadesAndQuits() {
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString Capture = Dir.filePath("capture.wav");
    QFile Conf(Dir.filePath("alsoft.conf"));
    QVERIFY(Conf.open(QIODevice::WriteOnly));
    Conf.write(CaptureConf(Rate, Capture));
    Conf.close();
    QVERIFY(QDir(Dir.path()).mkdir("home"));
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("HOME", Dir.filePath("home"));
    Env.insert("ALSOFT_CONF", Conf.fileName());
    Env.remove("ALSOFT_DRIVERS");
    // Mesa's driver is unloaded before a leak report could tell its memory from ours.
    Env.insert("ASAN_OPTIONS", "detect_leaks=0");
    QProcess Program;
    Program.setProcessEnvironment(Env);
    Program.setProcessChannelMode(QProcess::ForwardedChannels);
    // The timer runs from the start; before it runs out the window must be found, take the focus
    // and burn, however slowly a busy machine gets there.
    Program.start(qEnvironmentVariable("EMBERLYN_PROGRAM"), {"--timer", "0.25"});
    QVERIFY(Program.waitForStarted());

    WId Window = 0;
    QVERIFY(QTest::qWaitFor([&] { return (Window = WindowOf(Program.processId())) != 0; }, 20000));
    // Heard only while it has the focus.
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (ActivePid() == Program.processId())
                return true;
            QProcess::execute("xdotool", {"windowactivate", QString::number(Window)});
            return false;
        },
        20000));
    QVERIFY(QTest::qWaitFor([&] { return LitPixels(Window) > 1000; }, 20000));

    // Dark before it quits, and dark from then on.
    bool Dark = false, LitAfterDark = false;
    const bool Ended = QTest::qWaitFor(
        [&] {
            if (Program.state() == QProcess::NotRunning)
                return true;
            const int Lit = LitPixels(Window);
            if (Lit == 0)
                Dark = true;
            else if (Lit > 0 && Dark && Program.state() == QProcess::Running)
                LitAfterDark = true;
            return false;
        },
        // Fifteen seconds, the fade's thirty and a burn-down that takes long.
        (15 + 30 + 60) * 1000);
    if (!Ended) {
        Program.kill();
        Program.waitForFinished(10000);
    }
    QVERIFY2(Ended, "did not quit by itself");
    QCOMPARE(Program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Program.exitCode(), 0);
    QVERIFY2(Dark, "the view never went dark");
    QVERIFY2(!LitAfterDark, "the fire came back");

    QFile Settings(Dir.filePath("home/.emberlyn"));
    QVERIFY(Settings.open(QIODevice::ReadOnly));
    QCOMPARE(Settings.readAll(), FirstRun);

    // The capture is not read against the clock: on a loaded machine the output thread falls
    // behind and catches up, and a stall of the window holds a gain longer. What the program
    // set is what is heard, in order.
    const TCapture C = TCapture::Read(Capture);
    QCOMPARE(C.Rate, Rate);
    QVERIFY2(C.Peak() < 1.0f, qPrintable(QString::number(double(C.Peak()))));
    TFireHearing H{C, FireSound + 44, ImageFrames};
    const qsizetype Start = H.FindStart();
    QVERIFY2(Start >= 0, "the capture is not the fire sound");
    const qsizetype End = qsizetype(C.Left.size());
    const std::vector<TFireHearing::TStage> Stages = H.Stages(End, Rate / 5);
    QVERIFY2(!Stages.empty() && Stages[0].Gain[0] > 0.1 && Stages[0].Gain[1] > 0.1,
             "no steady sound before the fade");
    const double Full[2] = {Stages[0].Gain[0], Stages[0].Gain[1]};
    qsizetype LastHeard = End - 1;
    while (LastHeard >= 0 && C.Left[size_t(LastHeard)] == 0 && C.Right[size_t(LastHeard)] == 0)
        --LastHeard;
    QVERIFY(LastHeard > Start);

    // The bed's gain block by block, relative to full, where the bed and not a crackle fills
    // the block; and how far through the fade the program was when it set that gain.
    struct TLevel {
        qsizetype From;
        double Gain;
    };
    std::vector<TLevel> Levels;
    for (qsizetype From = (Start + Block - 1) / Block * Block; From + Block <= LastHeard;
         From += Block) {
        qsizetype Explained[2] = {0, 0};
        const double G[2] = {H.BedGain(From, From + Block, 0, &Explained[0]) / Full[0],
                             H.BedGain(From, From + Block, 1, &Explained[1]) / Full[1]};
        // A block the gain changed in can be read as the old gain in one channel and the new
        // in the other; it says nothing.
        if (Explained[0] < Block / 4 || Explained[1] < Block / 4 || std::abs(G[0] - G[1]) > 1e-4)
            continue;
        Levels.push_back({From, G[0]});
    }
    std::size_t First = 0;
    while (First < Levels.size() && Levels[First].Gain > 1 - 1e-4)
        ++First;
    QVERIFY2(First > 0 && First + 100 < Levels.size(), "no fade heard");
    const TLevel& Begin = Levels[First];
    QString Trace;
    std::vector<double> Distinct{Levels[First - 1].Gain};
    for (std::size_t K = First; K < Levels.size(); ++K) {
        const TLevel& L = Levels[K];
        if ((K - First) % 43 == 0)
            Trace += QString::number(L.Gain, 'f', 4) + " ";
        // Down and never up again.
        QVERIFY2(
            L.Gain <= Levels[K - 1].Gain + 1e-5,
            qPrintable(QString("louder again at %1 s: %2").arg(double(L.From) / Rate).arg(Trace)));
        if (L.Gain < Distinct.back() - 1e-5)
            Distinct.push_back(L.Gain);
    }
    // Steadily, in steps too small to hear: the program sets a new gain fifty times a second,
    // and a stall of the window holds one longer, not many.
    qInfo("fade from %.2f s of the capture, silent at %.2f s, %zu levels heard, the last %.5f",
          double(Begin.From) / Rate, double(LastHeard) / Rate, Distinct.size(), Levels.back().Gain);
    QVERIFY2(Distinct.size() >= 100, qPrintable(QString::number(Distinct.size()) + " levels"));
    // No step into the silence: the last gain heard is faint already.
    QVERIFY2(Levels.back().Gain < 0.01, qPrintable(Trace));
}

QTEST_MAIN(TestSleepTimer)
#include "tst_sleeptimer.moc"
