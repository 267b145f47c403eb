// The fire sound's bed as OpenAL really plays it: captured by OpenAL Soft's wave output and
// matched against the built-in loop sample by sample. The fire's events are kept from the sound
// here, so the bed stays at the fire's full size and nothing else is heard: what it leaves over
// is the mixer's rounding. The crackles and the bed following the fire are heard elsewhere.
#include "AudioCapture.h"
#include "Crackles.h"
#include "DeviceClock.h"
#include "FireSound.h"
#include "GuiFixture.h"
#include "LivingFire.h"
#include "SoundPart.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <sys/stat.h>
#include <utility>

namespace {

constexpr qsizetype Frames = 220399; // of the built-in loop, at 22,050 Hz
constexpr int Rate = 44100;          // of the capture: two output frames per sound frame

QByteArray Describe(const std::vector<TFireHearing::TStage>& Stages) {
    QByteArray Text;
    for (const TFireHearing::TStage& S : Stages)
        Text += "[" + QByteArray::number(S.From) + ".." + QByteArray::number(S.To) + " gain " +
                QByteArray::number(S.Gain[0], 'g', 6) + "/" +
                QByteArray::number(S.Gain[1], 'g', 6) + "] ";
    return Text;
}

// The window's fire sound, as the tests reach it.
TSoundPlayer& Player(TShownForm& Form) {
    return Form->SoundPart->Player();
}

} // namespace

class TestSound : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    // The wave output writes into a pipe, which a reader copies into the capture: in a file of
    // its own it would rewrite its header over the sound each time the mixer stops.
    QString FPipe;
    QString FCapture;
    QProcess FDrain;
    // No crackle is heard, so none is looked for.
    const TFireHearing::TClipBank FBank;
    // Frames written before the window began to close, which silences it as it deactivates.
    qsizetype FBeforeClose = 0;

    // The frames the device has mixed so far, by its own count, which stands still while its
    // mixer is stopped.
    static qint64 MixedFrames() { return DeviceMixedNs() * Rate / 1000000000; }

    // Lets the device mix Seconds more of the sound as it is now, by its own count: a busy
    // machine mixes late, and a stage cut short by the clock would go unheard.
    static bool Mix(double Seconds) {
        const qint64 Until = MixedFrames() + qint64(Seconds * Rate);
        return QTest::qWaitFor([&] { return MixedFrames() >= Until; }, 60000);
    }
    // What the device has mixed by now is waited for in the capture, so that the window never
    // closes on a capture still catching up.
    void WaitCaptured(qint64 Frames = -1) {
        if (Frames < 0)
            Frames = MixedFrames() - Rate / 10;
        // Room for the larger header of an extensible format.
        const qint64 Bytes = 100 + 8 * Frames;
        QVERIFY2(
            QTest::qWaitFor([&] { return QFileInfo(FCapture).size() >= Bytes; }, 60000),
            qPrintable(QString("the capture stalled at %1 bytes").arg(QFileInfo(FCapture).size())));
        FBeforeClose = (QFileInfo(FCapture).size() - 100) / 8;
    }

    // The capture's stretches of one bed gain, up to where the window began to close.
    std::vector<TFireHearing::TStage> StagesBeforeClose(const TCapture& C,
                                                        const TFireHearing& H) const {
        return H.Stages(std::min(qsizetype(C.Left.size()), FBeforeClose), Rate / 5);
    }

    // Everything the device played, once the window that opened it is gone.
    TCapture Played() {
        FDrain.waitForFinished(60000);
        return TCapture::Read(FCapture);
    }
    static void BedAlone(TShownForm& Form) { Form->LivingFire->SetSound(nullptr); }
    void Show(TShownForm& Form) {
        BedAlone(Form);
        Form->show();
        QVERIFY(QTest::qWaitFor([&] { return Form->SoundPart->Started(); }, 10000));
        QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void stagesAreFoundInTheSignal();
    void startsAfterFirstFrameLoopsAndNeverRepeats();
    void gainFollowsSliderAndMute();
    void inactiveWindowIsSilent();
    void silenceStopsTheMixer();
    void stopEndsCracklesToo();
    void unreadableImageMakesNoSource();
};

void TestSound::initTestCase() {
    QVERIFY(FDir.isValid());
    FPipe = FDir.filePath("output.wav");
    QVERIFY(mkfifo(FPipe.toLocal8Bit().constData(), 0600) == 0);
    FCapture = FDir.filePath("capture.wav");
    QVERIFY(UseCapture(FDir.path(), Rate, FPipe));
    // OpenAL opens its log at its first call, after this; a check run after
    // the test reads what this run wrote.
    QFile::remove(qEnvironmentVariable("ALSOFT_LOGFILE"));
}

// Every window opens the device, which waits for a reader of the pipe; the copy ends as the
// window closes it.
void TestSound::init() {
    QFile::remove(FCapture);
    FDrain.setStandardOutputFile(FCapture);
    FDrain.start("cat", {FPipe});
    QVERIFY(FDrain.waitForStarted());
}

void TestSound::cleanup() {
    if (FDrain.state() != QProcess::NotRunning && !FDrain.waitForFinished(60000))
        FDrain.kill();
    FDrain.waitForFinished();
}

// However late a change lands in the output, it is found where it is heard.
void TestSound::stagesAreFoundInTheSignal() {
    TCapture C;
    C.Rate = Rate;
    const qsizetype Lead = 777, Length = 3 * Rate;
    const qsizetype Changes[] = {Lead + 20011, Lead + 61234, Lead + 90001};
    const double Gains[] = {1.0, 0.25, 0.0, 0.5};
    C.Left.assign(size_t(Lead + Length), 0.0f);
    C.Right = C.Left;
    TFireHearing H{C, FireSound + 44, Frames};
    H.Start = Lead;
    for (qsizetype N = Lead; N < Lead + Length; ++N) {
        int S = 0;
        while (S < 3 && N >= Changes[S])
            ++S;
        C.Left[size_t(N)] = float(Gains[S] * 0.7 * H.Bed(N, 0));
        C.Right[size_t(N)] = float(Gains[S] * 0.7 * H.Bed(N, 1));
    }
    QCOMPARE(H.FindStart(), Lead);
    const std::vector<TFireHearing::TStage> Stages = H.Stages(Lead + Length, Rate / 5);
    QVERIFY2(Stages.size() == 4, Describe(Stages));
    for (int S = 0; S < 4; ++S) {
        QVERIFY2(std::abs(Stages[size_t(S)].Gain[0] - 0.7 * Gains[S]) < 1e-6, Describe(Stages));
        if (S > 0)
            QVERIFY2(Stages[size_t(S)].From > Changes[S - 1] &&
                         Stages[size_t(S)].From < Changes[S - 1] + 3 * 1024,
                     Describe(Stages));
    }
}

void TestSound::startsAfterFirstFrameLoopsAndNeverRepeats() {
    QElapsedTimer Clock;
    qsizetype Shown = 0;
    {
        TShownForm Form(false);
        Clock.start();
        QVERIFY(Player(Form).Sound().SoundSource != 0);
        BedAlone(Form);
        QTest::qWait(400);
        // Nothing at all before the first frame: not the bed, not a crackle.
        QVERIFY(!Player(Form).Crackles()->Running());
        // Where the output stands as the window shows, by the device's own count of what it has
        // mixed: a busy machine's output falls behind the clock and then catches up.
        ALCdevice* Device = alcGetContextsDevice(alcGetCurrentContext());
        const auto DeviceClock = reinterpret_cast<LPALCGETINTEGER64VSOFT>(
            alcGetProcAddress(Device, "alcGetInteger64vSOFT"));
        QVERIFY(DeviceClock);
        ALCint64SOFT Mixed = -1;
        DeviceClock(Device, ALC_DEVICE_CLOCK_SOFT, 1, &Mixed);
        QVERIFY(Mixed >= 0);
        Shown = qsizetype(Mixed * Rate / 1000000000);
        Form->show();
        QVERIFY(QTest::qWaitFor([&] { return Form->SoundPart->Started(); }, 5000));
        QVERIFY(Player(Form).Crackles()->Running());
        // Thirty seconds of output, the loop point twice among them.
        const qint64 FirstFrame = Clock.nsecsElapsed() * Rate / 1000000000;
        QVERIFY(QTest::qWaitFor([&] { return MixedFrames() >= FirstFrame + 32 * Rate; }, 90000));
        WaitCaptured(FirstFrame + 32 * Rate);
    }
    const TCapture C = Played();
    QCOMPARE(C.Rate, Rate);
    const float Peak = C.Peak();
    qInfo("peak %.4f", double(Peak));
    QVERIFY2(Peak < 1.0f, qPrintable(QString::number(double(Peak))));
    TFireHearing H{C, FireSound + 44, Frames};
    const qsizetype Start = H.FindStart();
    QVERIFY2(Start > 0, "the capture is not the fire sound");
    QVERIFY2(Start >= Shown,
             qPrintable(QString("from frame %1, shown at %2").arg(Start).arg(Shown)));
    for (qsizetype N = 0; N < Start; ++N)
        QVERIFY(C.Left[size_t(N)] == 0 && C.Right[size_t(N)] == 0);
    const qsizetype Heard = 30 * Rate;
    QVERIFY2(qsizetype(C.Left.size()) >= Start + Heard, "the capture is too short");

    // One gain throughout, across both loop points: the bed goes on seamlessly.
    const std::vector<TFireHearing::TStage> Stages = H.Stages(Start + Heard, Rate / 5);
    QVERIFY2(Stages.size() == 1, Describe(Stages).constData());
    const TFireHearing::TStage& All = Stages.front();
    QVERIFY(All.Gain[0] > 0.1 && All.Gain[1] > 0.1);
    QVERIFY(All.From < Start + 2 * Frames - Rate && All.To > Start + 4 * Frames + Rate);
    // The loop and nothing else, to the mixer's rounding.
    const TFireHearing::TCrackleCount Count = H.Crackles(All, FBank, All.Gain);
    QCOMPARE(Count.Unknown, 0);
    QVERIFY2(Count.Leftover < (All.To - All.From) / 1000,
             qPrintable(QString::number(Count.Leftover)));
}

void TestSound::gainFollowsSliderAndMute() {
    {
        TShownForm Form(false);
        Show(Form);
        QVERIFY(Mix(0.8));
        Form->TrackBarSoundVolume->setValue(25);
        QVERIFY(Mix(3));
        Form->TrackBarSoundVolume->setValue(1);
        QVERIFY(Mix(0.8));
        Form->MenuMute->trigger();
        QVERIFY(MixerStopped());
        // Muted, the slider's move must not be heard: nothing is mixed while it could be.
        const qint64 Stopped = MixedFrames();
        Form->TrackBarSoundVolume->setValue(50);
        QTest::qWait(800);
        QCOMPARE(MixedFrames(), Stopped);
        Form->MenuMute->trigger();
        QVERIFY(Mix(0.8));
        WaitCaptured();
    }
    const TCapture C = Played();
    QVERIFY2(C.Peak() < 1.0f, qPrintable(QString::number(double(C.Peak()))));
    TFireHearing H{C, FireSound + 44, Frames};
    QVERIFY(H.FindStart() >= 0);
    const std::vector<TFireHearing::TStage> Stages = StagesBeforeClose(C, H);
    // Muted, the slider's move is not heard: five stages, not six.
    const double Expected[] = {1.0, 0.25, 0.01, 0.0, 0.5};
    QVERIFY2(Stages.size() == 5, Describe(Stages));
    const TFireHearing::TStage& Full = Stages[0];
    for (int S = 0; S < 5; ++S) {
        const TFireHearing::TStage& Stage = Stages[size_t(S)];
        for (int Ch = 0; Ch < 2; ++Ch)
            QVERIFY2(std::abs(Stage.Gain[Ch] / Full.Gain[Ch] - Expected[S]) < 1e-3,
                     Describe(Stages));
        const TFireHearing::TCrackleCount Count = H.Crackles(Stage, FBank, Full.Gain);
        if (Expected[S] == 0) {
            // Muted: not a sample off zero.
            for (qsizetype N = Stage.From; N < Stage.To; ++N)
                QVERIFY2(C.Left[size_t(N)] == 0 && C.Right[size_t(N)] == 0,
                         qPrintable(QString("stage %1 heard at %2").arg(S).arg(N)));
            continue;
        }
        // The loop at the stage's gain and nothing else, to the mixer's rounding.
        QCOMPARE(Count.Unknown, 0);
        QVERIFY2(
            Count.Leftover < (Stage.To - Stage.From) / 1000,
            qPrintable(QString("stage %1: %2 samples unexplained").arg(S).arg(Count.Leftover)));
    }
}

void TestSound::inactiveWindowIsSilent() {
    {
        TShownForm Form(false);
        Show(Form);
        QVERIFY(Mix(0.8));
        // Another program takes the focus.
        QProcess Other;
        Other.start("xlogo", {});
        QVERIFY(Other.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return !Form->isActiveWindow(); }, 5000));
        QVERIFY(MixerStopped());
        Other.kill();
        Other.waitForFinished();
        Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
        QVERIFY(Mix(0.8));
        // A box of our own takes it.
        AboutBox->show();
        QVERIFY(QTest::qWaitFor([&] { return !Form->isActiveWindow(); }, 5000));
        QVERIFY(MixerStopped());
        AboutBox->hide();
        Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
        QVERIFY(Mix(0.8));
        WaitCaptured();
    }
    const TCapture C = Played();
    TFireHearing H{C, FireSound + 44, Frames};
    QVERIFY(H.FindStart() >= 0);
    const std::vector<TFireHearing::TStage> Stages = StagesBeforeClose(C, H);
    const double Expected[] = {1.0, 0.0, 1.0, 0.0, 1.0};
    QVERIFY2(Stages.size() == 5, Describe(Stages));
    for (int S = 0; S < 5; ++S) {
        const TFireHearing::TStage& Stage = Stages[size_t(S)];
        if (Expected[S] == 0) {
            for (qsizetype N = Stage.From; N < Stage.To; ++N)
                QVERIFY2(C.Left[size_t(N)] == 0 && C.Right[size_t(N)] == 0,
                         qPrintable(QString("stage %1 heard").arg(S)));
            continue;
        }
        // Heard again where the loop had got to, not from its start: the bed of the first
        // stage's alignment explains it all but the crackles.
        QVERIFY(std::abs(Stage.Gain[0] / Stages[0].Gain[0] - 1) < 1e-3);
        const TFireHearing::TCrackleCount Count = H.Crackles(Stage, FBank, Stages[0].Gain);
        QVERIFY2(
            Count.Leftover < (Stage.To - Stage.From) / 10,
            qPrintable(QString("stage %1: %2 samples unexplained").arg(S).arg(Count.Leftover)));
    }
}

// Nothing heard, nothing mixed: muted or behind another window, the device stops mixing a
// moment after the sound falls silent, the loop standing where it was, and goes on from there
// once the sound is heard again.
void TestSound::silenceStopsTheMixer() {
    {
        TShownForm Form(false);
        Show(Form);
        const ALuint Bed = Player(Form).Sound().SoundSource;
        const auto Position = [&] {
            ALint Offset = -1;
            alGetSourcei(Bed, AL_SAMPLE_OFFSET, &Offset);
            return Offset;
        };
        QVERIFY(QTest::qWaitFor([&] { return MixedFrames() > Rate / 2; }, 10000));
        Form->MenuMute->trigger();
        QVERIFY(MixerStopped());
        const qint64 Mixed = MixedFrames();
        const ALint Stood = Position();
        QTest::qWait(1000);
        QCOMPARE(MixedFrames(), Mixed);
        QCOMPARE(Position(), Stood);
        ALint State = 0;
        alGetSourcei(Bed, AL_SOURCE_STATE, &State);
        QCOMPARE(State, AL_PLAYING);
        Form->MenuMute->trigger();
        QVERIFY(QTest::qWaitFor([&] { return MixedFrames() > Mixed + Rate / 2; }, 10000));
        WaitCaptured();
    }
    // In the capture: the sound, its silence while the mute took hold, and the sound again
    // where the loop had got to, not from its start.
    const TCapture C = Played();
    TFireHearing H{C, FireSound + 44, Frames};
    QVERIFY(H.FindStart() >= 0);
    const std::vector<TFireHearing::TStage> Stages = StagesBeforeClose(C, H);
    QVERIFY2(Stages.size() == 3, Describe(Stages));
    QVERIFY(std::abs(Stages[2].Gain[0] / Stages[0].Gain[0] - 1) < 1e-3);
    for (qsizetype N = Stages[1].From; N < Stages[1].To; ++N)
        QVERIFY(C.Left[size_t(N)] == 0 && C.Right[size_t(N)] == 0);
    const TFireHearing::TCrackleCount Count = H.Crackles(Stages[2], FBank, Stages[0].Gain);
    QVERIFY2(Count.Leftover < (Stages[2].To - Stages[2].From) / 10,
             qPrintable(QString("%1 samples unexplained").arg(Count.Leftover)));
}

void TestSound::stopEndsCracklesToo() {
    {
        TShownForm Form(false);
        Show(Form);
        QVERIFY(Mix(1));
        const auto Playing = [&] {
            int Count = 0;
            for (std::uint32_t Source : Player(Form).Crackles()->Sources()) {
                ALint State = 0;
                alGetSourcei(Source, AL_SOURCE_STATE, &State);
                Count += State == AL_PLAYING;
            }
            return Count;
        };
        // A big pop under way as the sound stops goes with it; one asked for after starts not.
        Player(Form).Crackle(1.0f, 0.5f, 7);
        QCOMPARE(Playing(), 1);
        Player(Form).StopSound(Player(Form).Sound());
        QVERIFY(!Player(Form).Crackles()->Running());
        QCOMPARE(Playing(), 0);
        Player(Form).Crackle(1.0f, 0.5f, 8);
        QCOMPARE(Playing(), 0);
        QVERIFY(Mix(1.5));
        WaitCaptured();
    }
    const TCapture C = Played();
    TFireHearing H{C, FireSound + 44, Frames};
    const qsizetype Start = H.FindStart();
    QVERIFY(Start >= 0);
    qsizetype Last = qsizetype(C.Left.size()) - 1;
    while (Last > 0 && C.Left[size_t(Last)] == 0 && C.Right[size_t(Last)] == 0)
        --Last;
    // Sound while it played, then a second and more of nothing: no crackle after the stop.
    QVERIFY(Last > Start + Rate / 2);
    QVERIFY2(
        qsizetype(C.Left.size()) - Last > Rate,
        qPrintable(QString("%1 silent frames at the end").arg(qsizetype(C.Left.size()) - Last)));
}

void TestSound::unreadableImageMakesNoSource() {
    TShownForm Form(false);
    QByteArray Broken(reinterpret_cast<const char*>(FireSound), 44);
    Broken.replace(0, 4, "RIFX");
    TSound Other;
    Player(Form).LoadSound(Other, Broken.constData(), std::int32_t(Broken.size()));
    QCOMPARE(Other.SoundBuffer, 0u);
    QCOMPARE(Other.SoundSource, 0u);
    // The window's own sound is still there; the silent one harms nothing and starts no
    // crackles.
    QVERIFY(alIsSource(Player(Form).Sound().SoundSource));
    Player(Form).PlaySound(Other);
    // The crackles would start as the player is next called.
    Player(Form).Tick(0);
    QVERIFY(!Player(Form).Crackles()->Running());
    Player(Form).SetSoundGain(Other, 0.5f);
    Player(Form).StopSound(Other);
    QCOMPARE(alGetError(), AL_NO_ERROR);
}

QTEST_MAIN(TestSound)
#include "tst_sound.moc"
