// The fire sound as OpenAL really plays it: captured by OpenAL Soft's wave output, the bed
// matched against the built-in loop sample by sample and every crackle against its clip.
#include "AudioCapture.h"
#include "Crackles.h"
#include "DeviceClock.h"
#include "FireSound.h"
#include "FireSoundAnalysis.h"
#include "GuiFixture.h"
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

// Every other sample of the capture from Start on: the sound at the loop's own rate.
std::vector<double> Decimated(const std::vector<float>& Out, qsizetype Start, qsizetype Count) {
    std::vector<double> S(static_cast<size_t>(Count));
    for (qsizetype I = 0; I < Count; ++I)
        S[size_t(I)] = Out[size_t(Start + 2 * I)];
    return S;
}

// A crackle heard at the given gain; the same clip started twice in one mixer update adds up.
bool AtGain(double Heard, double Gain) {
    const double Times = std::round(Heard / Gain);
    return Times >= 1 && std::abs(Heard / Gain - Times) < 1e-3 * Times;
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
    TFireHearing::TClipBank FBank;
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
    void KeepBank(TShownForm& Form) {
        FBank.clear();
        QVERIFY(Player(Form).Crackles());
        for (const crackle::TClip& Clip : Player(Form).Crackles()->Bank())
            FBank.push_back(Clip.Samples);
    }
    void Show(TShownForm& Form) {
        KeepBank(Form);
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
    void cracklesNeverStartTogether();
    void unreadableImageMakesNoSource();
};

void TestSound::initTestCase() {
    QVERIFY(FDir.isValid());
    FPipe = FDir.filePath("output.wav");
    QVERIFY(mkfifo(FPipe.toLocal8Bit().constData(), 0600) == 0);
    FCapture = FDir.filePath("capture.wav");
    QFile Conf(FDir.filePath("alsoft.conf"));
    QVERIFY(Conf.open(QIODevice::WriteOnly));
    Conf.write(CaptureConf(Rate, FPipe));
    Conf.close();
    qputenv("ALSOFT_CONF", Conf.fileName().toLocal8Bit());
    // OpenAL opens its log at its first call, after this; a check run after
    // the test reads what this run wrote.
    QFile::remove(qEnvironmentVariable("ALSOFT_LOGFILE"));
    qunsetenv("ALSOFT_DRIVERS");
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
        KeepBank(Form);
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
    // Crackles never start together, so the mix stays below full scale.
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

    // Every crackle is a clip of the bank at the bed's own gain.
    const TFireHearing::TCrackleCount Count = H.Crackles(All, FBank, All.Gain);
    const double Seconds = double(All.To - All.From) / Rate;
    QVERIFY2(Count.Heard.size() >= size_t(Seconds),
             qPrintable(QString::number(Count.Heard.size())));
    QVERIFY2(Count.Unknown <= int(Count.Heard.size() / 5),
             qPrintable(QString("%1 unknown of %2").arg(Count.Unknown).arg(Count.Heard.size())));
    QVERIFY2(Count.Leftover < (All.To - All.From) / 20,
             qPrintable(QString::number(Count.Leftover)));
    for (const TFireHearing::TCrackleHeard& K : Count.Heard)
        QVERIFY2(AtGain(K.Gain, 1), qPrintable(QString::number(K.Gain)));
    qInfo("%zu crackles matched to their clips, %d not, %lld samples unexplained",
          Count.Heard.size(), Count.Unknown, static_cast<long long>(Count.Leftover));

    // As heard: crackles that stand out, at moments that do not come back with the loop.
    const std::vector<double> Left = Decimated(C.Left, Start, Heard / 2);
    const std::vector<double> Right = Decimated(C.Right, Start, Heard / 2);
    const std::vector<double> Mono = firesound::monoMix(Left, Right);
    const firesound::CrackleFigures Crackles = firesound::measureCrackles(Mono);
    const double Recurring =
        firesound::recurrence(Crackles.onsetSeconds, double(Frames) / firesound::SampleRate);
    const firesound::SpectrumFigures Spectrum = firesound::measureSpectrum(Mono);
    const double Correlation = firesound::correlation(Left, Right);
    const double Loudness = firesound::loudness(Left, Right);
    QByteArray Bands;
    for (std::size_t B = 0; B < firesound::BandCount; ++B)
        Bands += QByteArray::number(Spectrum.bandShareDb[B], 'f', 1) + " ";
    qInfo("heard: %.2f crackles/s, %.1f %% recur one loop later, bands %sdB, centroid %.0f Hz, "
          "%.3f L/R correlation, %.1f LUFS at full volume",
          Crackles.perSecond, 100 * Recurring, Bands.constData(), Spectrum.centroidHz, Correlation,
          Loudness);
    for (std::size_t B = 0; B < firesound::BandCount; ++B)
        QVERIFY2(Spectrum.bandShareDb[B] >= firesound::BandShareLimits[B][0] &&
                     Spectrum.bandShareDb[B] <= firesound::BandShareLimits[B][1],
                 Bands.constData());
    QVERIFY2(Correlation >= 0.2 && Correlation <= 0.7, qPrintable(QString::number(Correlation)));
    QVERIFY2(Loudness >= -26 && Loudness <= -20, qPrintable(QString::number(Loudness)));
    QVERIFY2(Crackles.perSecond >= 1 && Crackles.perSecond <= 6,
             qPrintable(QString::number(Crackles.perSecond)));
    QVERIFY2(Recurring < 0.3, qPrintable(QString::number(Recurring)));
    QVERIFY(Spectrum.centroidHz >= 2000 && Spectrum.centroidHz <= 5000);
}

void TestSound::gainFollowsSliderAndMute() {
    {
        TShownForm Form(false);
        Show(Form);
        QVERIFY(Mix(0.8));
        // Long enough for several crackles at a quarter of the level.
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
            // Muted means the crackles too: not a sample off zero.
            for (qsizetype N = Stage.From; N < Stage.To; ++N)
                QVERIFY2(C.Left[size_t(N)] == 0 && C.Right[size_t(N)] == 0,
                         qPrintable(QString("stage %1 heard at %2").arg(S).arg(N)));
            continue;
        }
        if (S == 1)
            QVERIFY2(Count.Heard.size() >= 3, qPrintable(QString::number(Count.Heard.size())));
        QVERIFY(Count.Unknown <= 1 + int(Count.Heard.size() / 5));
        for (const TFireHearing::TCrackleHeard& K : Count.Heard)
            QVERIFY2(AtGain(K.Gain, Expected[S]),
                     qPrintable(QString("stage %1: crackle at %2").arg(S).arg(K.Gain)));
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
        Player(Form).StopSound(Player(Form).Sound());
        QVERIFY(!Player(Form).Crackles()->Running());
        for (std::uint32_t Source : Player(Form).Crackles()->Sources()) {
            ALint State = 0;
            alGetSourcei(Source, AL_SOURCE_STATE, &State);
            QVERIFY(State != AL_PLAYING);
        }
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

// Driven by hand with the output paused, the mixer takes up nothing: however overdue the
// crackles are, one starts, and no other until the mixer has played into it.
void TestSound::cracklesNeverStartTogether() {
    TShownForm Form(false);
    QVERIFY(!Player(Form).Crackles()->Running());
    TCrackles& Crackles = *Player(Form).Crackles();
    ALCdevice* Device = alcGetContextsDevice(alcGetCurrentContext());
    const auto Pause =
        reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(Device, "alcDevicePauseSOFT"));
    const auto Resume =
        reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(Device, "alcDeviceResumeSOFT"));
    QVERIFY(Pause && Resume);
    // Voices started but not yet played into by the output.
    const auto Waiting = [&] {
        int Count = 0;
        for (std::uint32_t Source : Crackles.Sources()) {
            ALint State = AL_INITIAL, Offset = 0;
            alGetSourcei(Source, AL_SOURCE_STATE, &State);
            alGetSourcei(Source, AL_SAMPLE_OFFSET, &Offset);
            Count += State == AL_PLAYING && Offset == 0;
        }
        return Count;
    };
    Pause(Device);
    Crackles.Start(0);
    QVERIFY(Crackles.Tick(0) > 0);
    QCOMPARE(Waiting(), 0);
    // A minute's stall: a single crackle, and the backlog dropped, not waiting its turn.
    const double AfterStall = Crackles.Tick(60);
    QVERIFY(AfterStall > 0);
    QCOMPARE(Crackles.Tick(60), AfterStall);
    QCOMPARE(Waiting(), 1);
    // Due again, but the output has not played into the first: it waits, a little at a time.
    for (double Now = 100; Now < 105; Now += 1) {
        const double Next = Crackles.Tick(Now);
        QVERIFY2(Next > 0 && Next < 0.05, qPrintable(QString::number(Next)));
        QCOMPARE(Waiting(), 1);
    }
    // Once the output has played into it, the waiting one follows, alone again.
    Resume(Device);
    QVERIFY(QTest::qWaitFor([&] { return Waiting() == 0; }, 10000));
    Pause(Device);
    const double Next = Crackles.Tick(105);
    QVERIFY(Next > 0);
    QCOMPARE(Crackles.Tick(105), Next);
    QCOMPARE(Waiting(), 1);
    Resume(Device);
    Crackles.Stop();
    QVERIFY(Crackles.Tick(106) < 0);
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
