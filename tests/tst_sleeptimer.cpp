// The sleep timer: the menu's choices in the window, and the real program
// burning down, fading out and quitting by itself.
#include "AudioCapture.h"
#include "FireSound.h"
#include "GuiFixture.h"

#include <QActionGroup>
#include <QElapsedTimer>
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

float Sample(qsizetype Frame, int Channel) {
    const unsigned char* At = FireSound + 44 + (Frame % ImageFrames) * 4 + Channel * 2;
    return qFromLittleEndian<std::int16_t>(At) / 32768.0f;
}

// The gain at which a stretch of the capture plays the image started at
// capture frame Start, both channels together; and how far it is from being
// the image at all.
std::pair<double, double> Fit(const TCapture& C, qsizetype Start, qsizetype From, qsizetype To) {
    double Cross = 0, Own = 0, Energy = 0;
    for (qsizetype N = From; N < To; ++N)
        for (int Ch = 0; Ch < 2; ++Ch) {
            const double S = Sample((N - Start) / 2, Ch);
            const double Out = (Ch ? C.Right : C.Left)[std::size_t(N)];
            Cross += Out * S;
            Own += S * S;
            Energy += Out * Out;
        }
    const double Gain = Own > 0 ? Cross / Own : 0;
    return {Gain, Energy > 0 ? (Energy - Gain * Cross) / Energy : 0};
}

// Live crackles ride on the bed at random moments, so a stretch is judged by
// its short blocks: those a crackle falls in are outliers, the rest are the
// bed alone.
constexpr qsizetype Block = 1024;

// The bed's gain over a stretch: the median of its blocks' gains.
double BedGain(const TCapture& C, qsizetype Start, qsizetype From, qsizetype To) {
    std::vector<double> Gains;
    for (qsizetype B = From; B + Block <= To; B += Block)
        Gains.push_back(Fit(C, Start, B, B + Block).first);
    if (Gains.empty())
        return 0;
    std::nth_element(Gains.begin(), Gains.begin() + Gains.size() / 2, Gains.end());
    return Gains[Gains.size() / 2];
}

// The capture frame at which the image's first frame was played; -1 if the
// capture does not start with the image. Misplaced by a single frame, no
// block of the noisy bed fits; placed right, every block free of crackles
// fits exactly.
qsizetype FindStart(const TCapture& C) {
    qsizetype First = 0;
    while (First < qsizetype(C.Left.size()) && C.Left[First] == 0 && C.Right[First] == 0)
        ++First;
    constexpr int Blocks = 32;
    if (First + Blocks * Block > qsizetype(C.Left.size()))
        return -1;
    for (qsizetype Start = std::max<qsizetype>(0, First - 200); Start <= First; ++Start) {
        int Exact = 0;
        for (int B = 0; B < Blocks; ++B)
            Exact += Fit(C, Start, First + B * Block, First + (B + 1) * Block).second < 1e-6;
        if (Exact >= Blocks / 4)
            return Start;
    }
    return -1;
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

} // namespace

class TestSleepTimer : public QObject {
    Q_OBJECT

    // Picks an item of the submenu as the menu does.
    static void Pick(QAction* Item) {
        QVERIFY(Item && Item->isEnabled() && Item->isVisible());
        Item->trigger();
    }

private slots:
    void menuChoices_data();
    void menuChoices();
    void pickingDuringTheBurnDownRelights_data();
    void pickingDuringTheBurnDownRelights();
    void neverSaved();
    void burnsDownFadesAndQuits();
};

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
    QCOMPARE(Words, (QStringList{"Off", "15 Minutes", "30 Minutes", "1 Hour", "2 Hours"}));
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
    QVERIFY(WaitFrames(*Form, 60));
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
    // Point sampling doubles each frame exactly, so the capture can be
    // matched against the image sample by sample.
    Conf.write(QString("[general]\ndrivers=wave\nfrequency=%1\nchannels=stereo\n"
                       "sample-type=float32\nresampler=point\n[wave]\nfile=%2\n")
                   .arg(Rate)
                   .arg(Capture)
                   .toUtf8());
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
    QElapsedTimer Clock;
    Clock.start();
    Program.start(qEnvironmentVariable("EMBERLYN_PROGRAM"), {"--timer", "0.1"});
    QVERIFY(Program.waitForStarted());

    WId Window = 0;
    QVERIFY(QTest::qWaitFor([&] { return (Window = WindowOf(Program.processId())) != 0; }, 20000));
    // Heard only while it has the focus.
    QProcess::execute("xdotool", {"windowactivate", QString::number(Window)});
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
        // Six seconds, the fade's thirty and a burn-down that takes long.
        (6 + 30 + 60) * 1000);
    if (!Ended) {
        Program.kill();
        Program.waitForFinished(10000);
    }
    QVERIFY2(Ended, "did not quit by itself");
    QCOMPARE(Program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Program.exitCode(), 0);
    QVERIFY2(Dark, "the view never went dark");
    QVERIFY2(!LitAfterDark, "the fire came back");
    // The timer and the whole fade, at the least.
    QVERIFY(Clock.elapsed() >= 36000);

    QFile Settings(Dir.filePath("home/.emberlyn"));
    QVERIFY(Settings.open(QIODevice::ReadOnly));
    QCOMPARE(Settings.readAll(), FirstRun);

    const TCapture C = TCapture::Read(Capture);
    QCOMPARE(C.Rate, Rate);
    const qsizetype Start = FindStart(C);
    QVERIFY2(Start >= 0, "the capture is not the fire sound");
    const qsizetype End = qsizetype(C.Left.size());
    // One-second levels, relative to the first second.
    QList<double> Levels;
    for (qsizetype From = Start; From + Rate <= End; From += Rate)
        Levels << BedGain(C, Start, From, From + Rate);
    QVERIFY(Levels.size() >= 33);
    const double Full = Levels[0];
    QVERIFY(Full > 0.1);
    qsizetype Fading = 1;
    while (Fading < Levels.size() && Levels[Fading] > 0.99 * Full)
        ++Fading;
    QVERIFY2(Fading >= 4 && Fading <= 12, qPrintable(QString("fade began at %1 s").arg(Fading)));
    // Steadily down: every second quieter than the one before, through
    // most of the thirty.
    QString Trace;
    for (double Level : Levels)
        Trace += QString::number(Level / Full, 'f', 4) + " ";
    int Falling = 0;
    while (Fading + Falling + 1 < Levels.size() &&
           Levels[Fading + Falling + 1] < Levels[Fading + Falling] &&
           Levels[Fading + Falling + 1] > 0)
        ++Falling;
    QVERIFY2(Falling >= 20, qPrintable(Trace));
    // Halfway through it is well down but far from silent.
    const double Half = Levels[Fading + 15] / Full;
    QVERIFY2(Half > 0.1 && Half < 0.5, qPrintable(Trace));
    // Then silence to the end: at most a second and a half after the
    // thirty seconds, not a sample heard.
    qsizetype LastHeard = End - 1;
    while (LastHeard >= 0 && C.Left[LastHeard] == 0 && C.Right[LastHeard] == 0)
        --LastHeard;
    const double FadeSeconds = double(LastHeard - (Start + Fading * Rate)) / Rate;
    QVERIFY2(FadeSeconds > 27 && FadeSeconds < 32, qPrintable(QString::number(FadeSeconds)));
    // No step into the silence: the last two seconds heard are faint already.
    float Loudest = 0;
    for (qsizetype N = std::max<qsizetype>(0, LastHeard - 2 * Rate); N <= LastHeard; ++N)
        Loudest = std::max({Loudest, std::abs(C.Left[N]), std::abs(C.Right[N])});
    QVERIFY2(Loudest < 0.01f, qPrintable(QString::number(Loudest)));
}

QTEST_MAIN(TestSleepTimer)
#include "tst_sleeptimer.moc"
