// The fire sound as OpenAL really plays it: captured by OpenAL Soft's wave
// output and compared with the built-in image sample by sample.
#include "AudioCapture.h"
#include "FireSound.h"
#include "GuiFixture.h"

#include <AL/al.h>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>

namespace {

constexpr int Frames = 220399; // of the built-in image, at 22,050 Hz
constexpr int Rate = 44100;    // of the capture: two output frames per sound frame

float Sample(int Frame, int Channel) {
    const unsigned char* At = FireSound + 44 + (Frame % Frames) * 4 + Channel * 2;
    return qFromLittleEndian<std::int16_t>(At) / 32768.0f;
}

// How loud a stretch of the capture plays the image, started at capture
// frame Start, and how far it is from being the image at all.
struct TFit {
    double Gain[2];
    double Misfit; // residual energy relative to the capture's
};

TFit Fit(const TCapture& C, qsizetype Start, qsizetype From, qsizetype To) {
    TFit F{};
    double Residual = 0, Energy = 0;
    for (int Ch = 0; Ch < 2; ++Ch) {
        const std::vector<float>& Out = Ch ? C.Right : C.Left;
        double Cross = 0, Own = 0;
        for (qsizetype N = From; N < To; ++N) {
            const double S = Sample(int((N - Start) / 2), Ch);
            Cross += Out[N] * S;
            Own += S * S;
        }
        F.Gain[Ch] = Own > 0 ? Cross / Own : 0;
        for (qsizetype N = From; N < To; ++N) {
            const double D = Out[N] - F.Gain[Ch] * Sample(int((N - Start) / 2), Ch);
            Residual += D * D;
            Energy += double(Out[N]) * Out[N];
        }
    }
    F.Misfit = Energy > 0 ? Residual / Energy : 0;
    return F;
}

// The capture frame at which the image's first frame was played.
qsizetype FindStart(const TCapture& C) {
    qsizetype First = 0;
    while (First < qsizetype(C.Left.size()) && C.Left[First] == 0 && C.Right[First] == 0)
        ++First;
    qsizetype Best = -1;
    double BestMisfit = 1e9;
    for (qsizetype Start = std::max<qsizetype>(0, First - 200); Start <= First; ++Start) {
        const TFit F = Fit(C, Start, First, First + 8192);
        if (F.Misfit < BestMisfit) {
            BestMisfit = F.Misfit;
            Best = Start;
        }
    }
    return BestMisfit < 1e-6 ? Best : -1;
}

bool Silent(const TCapture& C, qsizetype From, qsizetype To) {
    for (qsizetype N = From; N < To; ++N)
        if (C.Left[N] != 0 || C.Right[N] != 0)
            return false;
    return true;
}

} // namespace

class TestSound : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    QString FCapture;
    QElapsedTimer FClock;

    // Everything the device played, once the window that opened it is gone.
    TCapture Played() { return TCapture::Read(FCapture); }
    qsizetype Now() const { return qsizetype(FClock.nsecsElapsed() * Rate / 1000000000); }
    // The capture starts when the window opens the device, in its
    // constructor: the clock starts with it, before the window is shown.
    void ShowWithClock(TShownForm& Form) {
        FClock.start();
        Form->show();
        QVERIFY(QTest::qWaitFor([&] { return Form->SoundStarted; }, 10000));
        QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
    }
    void Stage(QList<qsizetype>& Marks, int Ms) {
        Marks << Now();
        QTest::qWait(Ms);
    }

private slots:
    void initTestCase();
    void startsAfterFirstFrameAndLoops();
    void gainFollowsSliderAndMute();
    void inactiveWindowIsSilent();
    void unreadableImageMakesNoSource();
};

void TestSound::initTestCase() {
    QVERIFY(FDir.isValid());
    FCapture = FDir.filePath("capture.wav");
    QFile Conf(FDir.filePath("alsoft.conf"));
    QVERIFY(Conf.open(QIODevice::WriteOnly));
    // Point sampling doubles each frame exactly, so the capture can be
    // matched against the image sample by sample.
    Conf.write(QString("[general]\ndrivers=wave\nfrequency=%1\nchannels=stereo\n"
                       "sample-type=float32\nresampler=point\n[wave]\nfile=%2\n")
                   .arg(Rate)
                   .arg(FCapture)
                   .toUtf8());
    Conf.close();
    qputenv("ALSOFT_CONF", Conf.fileName().toLocal8Bit());
    // OpenAL opens its log at its first call, after this; a check run after
    // the test reads what this run wrote.
    QFile::remove(qEnvironmentVariable("ALSOFT_LOGFILE"));
    qunsetenv("ALSOFT_DRIVERS");
}

void TestSound::startsAfterFirstFrameAndLoops() {
    qsizetype Shown = 0, FirstFrame = 0;
    {
        TShownForm Form(false);
        FClock.start();
        QVERIFY(Form->Sound.SoundSource != 0);
        QTest::qWait(400);
        Shown = Now();
        Form->show();
        QVERIFY(QTest::qWaitFor([&] { return Form->SoundStarted; }, 5000));
        FirstFrame = Now();
        // Past the loop point and on.
        QVERIFY(QTest::qWaitFor([&] { return Now() > FirstFrame + 2 * qsizetype(Frames) + Rate; },
                                20000));
        QTest::qWait(300);
    }
    const TCapture C = Played();
    QCOMPARE(C.Rate, Rate);
    const qsizetype Start = FindStart(C);
    QVERIFY2(Start > 0, "the capture is not the fire sound");
    // Nothing before the first frame, however long the window took to show.
    QVERIFY(Start > Shown - Rate / 10);
    QVERIFY(Silent(C, 0, Start));
    QVERIFY(Start < FirstFrame + Rate / 2);
    const TFit Opening = Fit(C, Start, Start, Start + Rate);
    QVERIFY(Opening.Gain[0] > 0.1 && Opening.Gain[1] > 0.1);

    // Around the loop point the image starts again, seamlessly.
    const qsizetype Loop = Start + 2 * qsizetype(Frames);
    QVERIFY2(qsizetype(C.Left.size()) > Loop + Rate / 2, "the capture is too short");
    const TFit Across = Fit(C, Start, Loop - Rate / 2, Loop + Rate / 2);
    QVERIFY2(Across.Misfit < 1e-6, qPrintable(QString::number(Across.Misfit)));
    QVERIFY(std::abs(Across.Gain[0] / Opening.Gain[0] - 1) < 1e-3);
}

void TestSound::gainFollowsSliderAndMute() {
    QList<qsizetype> Marks;
    {
        TShownForm Form(false);
        ShowWithClock(Form);
        Stage(Marks, 800);
        Form->TrackBarSoundVolume->setValue(25);
        Stage(Marks, 800);
        Form->TrackBarSoundVolume->setValue(1);
        Stage(Marks, 800);
        Form->MenuMute->trigger();
        Stage(Marks, 800);
        Form->TrackBarSoundVolume->setValue(50);
        Stage(Marks, 800);
        Form->MenuMute->trigger();
        Stage(Marks, 800);
        Marks << Now();
    }
    const TCapture C = Played();
    const qsizetype Start = FindStart(C);
    QVERIFY(Start > 0);
    const double Expected[] = {1.0, 0.25, 0.01, 0.0, 0.0, 0.5};
    const TFit Full = Fit(C, Start, Marks[0] + Rate / 4, Marks[1] - Rate / 8);
    for (int S = 1; S < 6; ++S) {
        const TFit F = Fit(C, Start, Marks[S] + Rate / 4, Marks[S + 1] - Rate / 8);
        for (int Ch = 0; Ch < 2; ++Ch)
            QVERIFY2(std::abs(F.Gain[Ch] / Full.Gain[Ch] - Expected[S]) < 1e-3,
                     qPrintable(QString("stage %1: %2").arg(S).arg(F.Gain[Ch] / Full.Gain[Ch])));
        if (Expected[S] == 0)
            QVERIFY(Silent(C, Marks[S] + Rate / 4, Marks[S + 1] - Rate / 8));
    }
}

void TestSound::inactiveWindowIsSilent() {
    QList<qsizetype> Marks;
    {
        TShownForm Form(false);
        ShowWithClock(Form);
        Stage(Marks, 800);
        // Another program takes the focus.
        QProcess Other;
        Other.start("xlogo", {});
        QVERIFY(Other.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return !Form->isActiveWindow(); }, 5000));
        Stage(Marks, 800);
        Other.kill();
        Other.waitForFinished();
        Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
        Stage(Marks, 800);
        // A box of our own takes it.
        AboutBox->show();
        QVERIFY(QTest::qWaitFor([&] { return !Form->isActiveWindow(); }, 5000));
        Stage(Marks, 800);
        AboutBox->hide();
        Form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
        Stage(Marks, 800);
        Marks << Now();
    }
    const TCapture C = Played();
    const qsizetype Start = FindStart(C);
    QVERIFY(Start > 0);
    const double Expected[] = {1.0, 0.0, 1.0, 0.0, 1.0};
    const TFit Before = Fit(C, Start, Marks[0] + Rate / 4, Marks[1] - Rate / 8);
    for (int S = 1; S < 5; ++S) {
        const qsizetype From = Marks[S] + Rate / 4, To = Marks[S + 1] - Rate / 8;
        if (Expected[S] == 0) {
            QVERIFY2(Silent(C, From, To), qPrintable(QString("stage %1 heard").arg(S)));
            continue;
        }
        // Heard again where the loop had got to, not from its start.
        const TFit F = Fit(C, Start, From, To);
        QVERIFY2(F.Misfit < 1e-6, qPrintable(QString("stage %1 misfit %2").arg(S).arg(F.Misfit)));
        QVERIFY(std::abs(F.Gain[0] / Before.Gain[0] - 1) < 1e-3);
    }
}

void TestSound::unreadableImageMakesNoSource() {
    TShownForm Form(false);
    QByteArray Broken(reinterpret_cast<const char*>(FireSound), 44);
    Broken.replace(0, 4, "RIFX");
    Form->SoundImage = reinterpret_cast<const unsigned char*>(Broken.constData());
    Form->SoundImageSize = std::int32_t(Broken.size());
    TSound Other;
    Form->LoadSound(Other);
    QCOMPARE(Other.SoundBuffer, 0u);
    QCOMPARE(Other.SoundSource, 0u);
    // The window's own sound is still there; the silent one harms nothing.
    QVERIFY(alIsSource(Form->Sound.SoundSource));
    Form->PlaySound(Other);
    Form->SetSoundGain(Other, 0.5f);
    Form->StopSound(Other);
    QCOMPARE(alGetError(), AL_NO_ERROR);
}

QTEST_MAIN(TestSound)
#include "tst_sound.moc"
