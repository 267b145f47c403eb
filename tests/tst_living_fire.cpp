// The living fire as a user meets it: the real window, its sound captured as it plays and its
// picture read back from the screen. Each flare-up the program finds throws sparks over the fire
// and cracks at its place; the bed of the sound follows the fire's size.
#include "AudioCapture.h"
#include "DeviceClock.h"
#include "FireSoundAnalysis.h"
#include "FireView.h"
#include "GuiFixture.h"
#include "LivingFire.h"
#include "SettingsFile.h"
#include "ViewCheck.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <sys/stat.h>

namespace {

constexpr int Rate = 44100; // of the capture: two output frames per sound frame

// Seconds of sound each run hears: enough for the checks here; a benchmark asks for more.
double RunSeconds(double Default) {
    const double Asked = qEnvironmentVariable("EMBERLYN_FIGURE_SECONDS").toDouble();
    return Asked > 0 ? Asked : Default;
}

// A flare-up as the program found it, on the device's clock.
struct TSeen {
    double Seconds = 0;
    float Place = 0;
    float Size = 0;
};

// What a run of the window played and found.
struct TRun {
    TCapture Sound;
    std::vector<TSeen> Events;
    // The stretch heard, in capture frames: from once the fire has grown to the end.
    qsizetype From = 0, To = 0;
};

// The sound at the analysis' rate: every other frame of the capture.
std::vector<double> Decimated(const std::vector<float>& Out, qsizetype From, qsizetype To) {
    std::vector<double> S;
    for (qsizetype I = From; I + 1 < To; I += 2)
        S.push_back(Out[size_t(I)]);
    return S;
}

// Energy above 2 kHz, where crackles stand out of the bed, from From for Count frames.
double HighEnergy(const std::vector<float>& Channel, qsizetype From, qsizetype Count) {
    // A first difference: a simple high-pass, enough to weigh the bright crackles over the bed.
    double Sum = 0;
    for (qsizetype I = std::max<qsizetype>(From, 1);
         I < From + Count && I < qsizetype(Channel.size()); ++I) {
        const double D = double(Channel[size_t(I)]) - double(Channel[size_t(I - 1)]);
        Sum += D * D;
    }
    return Sum;
}

double Median(std::vector<double> Values) {
    if (Values.empty())
        return 0;
    std::nth_element(Values.begin(), Values.begin() + std::ptrdiff_t(Values.size() / 2),
                     Values.end());
    return Values[Values.size() / 2];
}

double Pearson(const std::vector<double>& A, const std::vector<double>& B) {
    const double N = double(A.size());
    const double MeanA = std::accumulate(A.begin(), A.end(), 0.0) / N;
    const double MeanB = std::accumulate(B.begin(), B.end(), 0.0) / N;
    double Sab = 0, Saa = 0, Sbb = 0;
    for (size_t I = 0; I < A.size(); ++I) {
        Sab += (A[I] - MeanA) * (B[I] - MeanB);
        Saa += (A[I] - MeanA) * (A[I] - MeanA);
        Sbb += (B[I] - MeanB) * (B[I] - MeanB);
    }
    return Sab / std::sqrt(Saa * Sbb);
}

} // namespace

class TestLivingFire : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    // The wave output writes into a pipe, which a reader copies into the capture: in a file of
    // its own it would rewrite its header over the sound each time the mixer stops.
    QString FPipe;
    QString FCapture;
    QProcess FDrain;

    static qint64 MixedFrames() { return DeviceMixedNs() * Rate / 1000000000; }

    void WriteSettings(const QByteArray& Text) {
        QFile File(QString::fromStdString(DefaultSettingsFileName()));
        QVERIFY(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        File.write("[TApplication.FormSettings]\n" + Text);
    }

    // Runs the window for Seconds of sound once its fire has grown, by the device's own count:
    // a busy machine mixes late, and what the clock alone would allow could go unheard.
    // The window opens the device, which waits for a reader of the pipe; the copy ends as the
    // window closes it.
    void Drain() {
        FDrain.setStandardOutputFile(FCapture);
        FDrain.start("cat", {FPipe});
        QVERIFY(FDrain.waitForStarted());
    }

    void Run(double Seconds, TRun& Result) {
        Drain();
        {
            TShownForm Form;
            QVERIFY(QTest::qWaitForWindowActive(Form.Form.get()));
            Form->LivingFire->OnEvent = [&](const TFireEvent& Event) {
                Result.Events.push_back({double(DeviceMixedNs()) / 1e9, Event.Place, Event.Size});
            };
            // A fire lit a moment ago is still growing.
            const qint64 Grown = MixedFrames() + 2 * Rate;
            QVERIFY(QTest::qWaitFor([&] { return MixedFrames() >= Grown; }, 30000));
            Result.From = Grown;
            Result.To = Grown + qint64(Seconds * Rate);
            QVERIFY(QTest::qWaitFor([&] { return MixedFrames() >= Result.To; },
                                    int(Seconds * 1000) + 60000));
            Form->LivingFire->OnEvent = nullptr;
        }
        FDrain.waitForFinished(60000);
        Result.Sound = TCapture::Read(FCapture);
        QVERIFY2(
            qsizetype(Result.Sound.Left.size()) >= Result.To,
            qPrintable(
                QString("captured %1 of %2 frames").arg(Result.Sound.Left.size()).arg(Result.To)));
        std::erase_if(Result.Events, [&](const TSeen& E) {
            return E.Seconds * Rate < double(Result.From) || E.Seconds * Rate >= double(Result.To);
        });
    }

    // Crackle onsets heard in the run's stretch, in seconds on the device's clock.
    static std::vector<double> Onsets(const TRun& Run) {
        const std::vector<double> Mono =
            firesound::monoMix(Decimated(Run.Sound.Left, Run.From, Run.To),
                               Decimated(Run.Sound.Right, Run.From, Run.To));
        std::vector<double> Seconds = firesound::measureCrackles(Mono).onsetSeconds;
        for (double& S : Seconds)
            S += double(Run.From) / Rate;
        return Seconds;
    }

    // The bed's level: the median of its 50 ms loudness, which the sparse crackles hardly move.
    static double BedDb(const TRun& Run) {
        std::vector<double> Levels;
        const qsizetype Window = Rate / 20;
        for (qsizetype At = Run.From; At + Window <= Run.To; At += Window) {
            double Sum = 0;
            for (qsizetype I = At; I < At + Window; ++I)
                Sum += double(Run.Sound.Left[size_t(I)]) * Run.Sound.Left[size_t(I)] +
                       double(Run.Sound.Right[size_t(I)]) * Run.Sound.Right[size_t(I)];
            Levels.push_back(Sum / double(2 * Window));
        }
        return 10 * std::log10(Median(Levels));
    }

private slots:
    void initTestCase();
    void cleanup() {
        if (FDrain.state() != QProcess::NotRunning && !FDrain.waitForFinished(60000))
            FDrain.kill();
        FDrain.waitForFinished();
    }
    void cracklesComeWithTheirSparks();
    void aWideFireCracklesMoreAndSoundsFuller();
    void sparksGoOverTheFireAndOffLeaveItAlone();
};

void TestLivingFire::initTestCase() {
    QVERIFY(FDir.isValid());
    FPipe = FDir.filePath("output.wav");
    QVERIFY(mkfifo(FPipe.toLocal8Bit().constData(), 0600) == 0);
    FCapture = FDir.filePath("capture.wav");
    QVERIFY(UseCapture(FDir.path(), Rate, FPipe));
}

// Every crackle heard comes with a flare-up the picture shows, and is heard where it flared.
void TestLivingFire::cracklesComeWithTheirSparks() {
    WriteSettings("");
    TRun Run;
    this->Run(RunSeconds(30), Run);
    QVERIFY(!Run.Events.empty());
    const std::vector<double> Heard = Onsets(Run);
    QVERIFY2(Heard.size() >= 20, qPrintable(QString::number(Heard.size())));

    // Sync: each onset against the nearest flare-up before or after it.
    std::vector<double> Times;
    for (const TSeen& E : Run.Events)
        Times.push_back(E.Seconds);
    int Near = 0;
    for (const double Onset : Heard) {
        const auto After = std::lower_bound(Times.begin(), Times.end(), Onset);
        double Gap = 1e9;
        if (After != Times.end())
            Gap = *After - Onset;
        if (After != Times.begin())
            Gap = std::min(Gap, Onset - *(After - 1));
        Near += Gap <= 0.040;
    }
    const double Share = double(Near) / double(Heard.size());
    qInfo("%zu flare-ups, %zu crackle onsets heard, %.1f %% within 40 ms of a flare-up",
          Run.Events.size(), Heard.size(), 100 * Share);
    QVERIFY2(Share >= 0.9, qPrintable(QString::number(Share)));

    // Place: the heard balance of each crackle that sounds alone follows its flare-up's column.
    std::vector<double> Places, Balances;
    const qsizetype Span = Rate * 30 / 1000, Before = Rate * 40 / 1000;
    for (size_t I = 0; I < Run.Events.size(); ++I) {
        const TSeen& E = Run.Events[I];
        const bool Alone =
            (I == 0 || E.Seconds - Run.Events[I - 1].Seconds > 0.06) &&
            (I + 1 == Run.Events.size() || Run.Events[I + 1].Seconds - E.Seconds > 0.06);
        const auto At = qsizetype(E.Seconds * Rate);
        if (!Alone || At - Before < Run.From || At + Span > Run.To)
            continue;
        // The bed just before, taken from what the crackle's stretch holds.
        const double L =
            HighEnergy(Run.Sound.Left, At, Span) -
            HighEnergy(Run.Sound.Left, At - Before, Before) * double(Span) / double(Before);
        const double R =
            HighEnergy(Run.Sound.Right, At, Span) -
            HighEnergy(Run.Sound.Right, At - Before, Before) * double(Span) / double(Before);
        // Heard at all over the bed.
        if (L <= 0 || R <= 0 || L + R < 0.002 * Span)
            continue;
        Places.push_back(E.Place);
        Balances.push_back(10 * std::log10(R / L));
    }
    QVERIFY2(Places.size() >= 10, qPrintable(QString::number(Places.size())));
    const double Correlation = Pearson(Places, Balances);
    qInfo("%zu lone crackles: balance against place r = %.3f", Places.size(), Correlation);
    QVERIFY2(Correlation >= 0.8, qPrintable(QString::number(Correlation)));

    // As a fire is heard: inside what two real recordings span, crackles that stand out at
    // moments that do not come back with the loop, and no peak near full scale.
    constexpr qsizetype LoopFrames = 220399;
    const std::vector<double> Left = Decimated(Run.Sound.Left, Run.From, Run.To);
    const std::vector<double> Right = Decimated(Run.Sound.Right, Run.From, Run.To);
    const std::vector<double> Mono = firesound::monoMix(Left, Right);
    const firesound::CrackleFigures Crackles = firesound::measureCrackles(Mono);
    const double Recurring =
        firesound::recurrence(Crackles.onsetSeconds, double(LoopFrames) / firesound::SampleRate);
    const firesound::SpectrumFigures Spectrum = firesound::measureSpectrum(Mono);
    const double Together = firesound::correlation(Left, Right);
    const double Loudness = firesound::loudness(Left, Right);
    float Peak = 0;
    for (qsizetype N = Run.From; N < Run.To; ++N)
        Peak = std::max(
            {Peak, std::abs(Run.Sound.Left[size_t(N)]), std::abs(Run.Sound.Right[size_t(N)])});
    QByteArray Bands;
    for (std::size_t B = 0; B < firesound::BandCount; ++B)
        Bands += QByteArray::number(Spectrum.bandShareDb[B], 'f', 1) + " ";
    qInfo("heard: %.2f crackles/s, %.1f %% recur one loop later, bands %sdB, centroid %.0f Hz, "
          "%.3f L/R correlation, %.1f LUFS, peak %.1f dBFS",
          Crackles.perSecond, 100 * Recurring, Bands.constData(), Spectrum.centroidHz, Together,
          Loudness, 20 * std::log10(double(Peak)));
    for (std::size_t B = 0; B < firesound::BandCount; ++B)
        QVERIFY2(Spectrum.bandShareDb[B] >= firesound::BandShareLimits[B][0] &&
                     Spectrum.bandShareDb[B] <= firesound::BandShareLimits[B][1],
                 Bands.constData());
    QVERIFY2(Together >= 0.2 && Together <= 0.7, qPrintable(QString::number(Together)));
    QVERIFY2(Loudness >= -26 && Loudness <= -20, qPrintable(QString::number(Loudness)));
    QVERIFY2(Crackles.perSecond >= 1 && Crackles.perSecond <= 6,
             qPrintable(QString::number(Crackles.perSecond)));
    QVERIFY2(Recurring < 0.3, qPrintable(QString::number(Recurring)));
    QVERIFY(Spectrum.centroidHz >= 2000 && Spectrum.centroidHz <= 5000);
    // Below -1 dBFS, with the output limiter off.
    QVERIFY2(Peak < 0.891f, qPrintable(QString::number(double(Peak))));
}

// The fire's size is heard: a wide fire crackles more often and its bed is fuller.
void TestLivingFire::aWideFireCracklesMoreAndSoundsFuller() {
    TRun Narrow, Wide;
    const double Seconds = RunSeconds(10);
    WriteSettings("TrackBarFlameWidth_Position=50\n");
    Run(Seconds, Narrow);
    WriteSettings("TrackBarFlameWidth_Position=100\n");
    Run(Seconds, Wide);
    // Each flare-up sets off a crackle. How many are heard apart is a figure, not a test: the
    // narrow fire's quieter bed lets more of its few stand out.
    const double NarrowRate = double(Narrow.Events.size()) / Seconds;
    const double WideRate = double(Wide.Events.size()) / Seconds;
    const double NarrowHeard = double(Onsets(Narrow).size()) / Seconds;
    const double WideHeard = double(Onsets(Wide).size()) / Seconds;
    const double Louder = BedDb(Wide) - BedDb(Narrow);
    qInfo("crackles: %.2f/s narrow, %.2f/s wide (heard apart %.2f/s and %.2f/s); the wide bed "
          "%.1f dB louder",
          NarrowRate, WideRate, NarrowHeard, WideHeard, Louder);
    QVERIFY2(WideRate >= 2 * NarrowRate,
             qPrintable(QString("%1 %2").arg(NarrowRate).arg(WideRate)));
    QVERIFY2(Louder >= 4, qPrintable(QString::number(Louder)));
}

// Sparks are light over the fire: where the screen differs from the flame's own picture it is
// brighter, in a few small spots; off, the screen is the flame's picture exactly.
void TestLivingFire::sparksGoOverTheFireAndOffLeaveItAlone() {
    WriteSettings("");
    Drain();
    TShownForm Form;
    QVERIFY(Form->MenuSparks->isChecked());
    QVERIFY(WaitForBrightFlame(*Form));
    QVERIFY(QTest::qWaitFor([&] { return Form->LivingFire->Sparks().Alive().size() >= 5; }, 20000));
    Freeze(*Form);
    const QImage With = GrabView(*Form);
    const std::size_t Alive = Form->LivingFire->Sparks().Alive().size();
    int Brighter = 0, Darker = 0;
    for (int Y = 0; Y < With.height(); ++Y)
        for (int X = 0; X < With.width(); ++X) {
            const QRgb Shown = With.pixel(X, Y);
            const QRgb Flame = Expected(*Form->Flame, X, Y, With.width(), With.height());
            const int Gain = qRed(Shown) + qGreen(Shown) + qBlue(Shown) - qRed(Flame) -
                             qGreen(Flame) - qBlue(Flame);
            Brighter += Gain > 3 * Tolerance;
            Darker += Gain < -3 * Tolerance;
        }
    qInfo("%zu sparks alive, %d pixels brighter than the flame", Alive, Brighter);
    QCOMPARE(Darker, 0);
    QVERIFY(Brighter > 0);
    // A few pixels across each, at most.
    QVERIFY2(Brighter <= int(Alive) * 16, qPrintable(QString::number(Brighter)));

    // Off: not one spark left, and the flame's picture to the last pixel.
    Form->MenuSparks->trigger();
    QVERIFY(Form->LivingFire->Sparks().Alive().empty());
    Form->OpenGLControl->OnPaint = [&](QObject* Sender) { Form->FireView->GLPaint(Sender); };
    QVERIFY(WaitFrames(*Form, 3));
    Freeze(*Form);
    QPoint Where;
    const int Worst = WorstDifference(GrabView(*Form), *Form->Flame, &Where);
    QVERIFY2(Worst <= Tolerance,
             qPrintable(QString("%1 at %2,%3").arg(Worst).arg(Where.x()).arg(Where.y())));
}

QTEST_MAIN(TestLivingFire)
#include "tst_living_fire.moc"
