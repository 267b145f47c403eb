// The fire's crackles and bed as OpenAL really plays them: captured by OpenAL Soft's wave
// output, each crackle found where the device clock says it was started.
#include "AudioCapture.h"
#include "Crackles.h"
#include "DeviceClock.h"
#include "FireSound.h"
#include "FireSoundAnalysis.h"
#include "SoundPlayer.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int Rate = 44100;              // of the capture
constexpr qsizetype LoopFrames = 220399; // of the built-in loop, at 22,050 Hz
constexpr qsizetype Update = 1024;       // frames the mixer mixes at a time
const double Ceiling = std::pow(10.0, -1.0 / 20.0);

double Db(double Ratio) {
    return 10.0 * std::log10(Ratio);
}

// A crackle as the device clock saw it started: no sooner than the frame mixed before the call,
// no later than the one mixed after it.
struct TStarted {
    qint64 Before = 0, After = 0;
};

} // namespace

class TestSoundHeard : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    QString FFile;

    // Frames the device has mixed and written so far; the capture starts at its opening.
    static qint64 Mixed() { return DeviceMixedNs() * Rate / 1000000000; }
    static bool MixUntil(qint64 Frame) {
        return QTest::qWaitFor([&] { return Mixed() >= Frame; }, 30000);
    }

    // Plays the fire sound on a device of its own, with the bed at a size and treble followed
    // until settled, hands the player to Act, and reads what the device wrote.
    TCapture Capture(float Volume, float Size, float Flicker,
                     const std::function<void(TSoundPlayer&)>& Act) {
        TSoundPlayer Player;
        if (!Player.InitSound())
            return {};
        Player.LoadSound(FireSound, FireSoundSize);
        Player.SetGain(Volume, 1.0f);
        for (int I = 0; I < 100; ++I)
            Player.FollowFire(Size, Flicker);
        Player.PlaySound(Player.Sound());
        Act(Player);
        Player.DoneSound();
        return TCapture::Read(FFile);
    }

    // Crackles one after another, each heard out before the next, over a silent bed.
    static TStarted CrackleAlone(TSoundPlayer& Player, float Size, float Place,
                                 std::uint32_t Draw) {
        TStarted S;
        S.Before = Mixed();
        Player.Crackle(Size, Place, Draw);
        S.After = Mixed();
        MixUntil(S.After + Rate / 5);
        return S;
    }

    // The loudest sample of a crackle, either channel.
    static double PeakOf(const TCapture& C, const TStarted& S) {
        double Peak = 0;
        for (qint64 N = S.Before; N < S.Before + Rate / 5 && N < qint64(C.Left.size()); ++N)
            Peak = std::max(
                {Peak, std::abs(double(C.Left[size_t(N)])), std::abs(double(C.Right[size_t(N)]))});
        return Peak;
    }

    // Each crackle's energy in each channel, from where it was started on.
    static std::array<double, 2> Energy(const TCapture& C, const TStarted& S) {
        std::array<double, 2> E{};
        for (qint64 N = S.Before; N < S.Before + Rate / 5 && N < qint64(C.Left.size()); ++N) {
            E[0] += double(C.Left[size_t(N)]) * C.Left[size_t(N)];
            E[1] += double(C.Right[size_t(N)]) * C.Right[size_t(N)];
        }
        return E;
    }

private slots:
    void initTestCase();
    void crackleStartsAtTheNextUpdate();
    void crackleIsPlacedLeftToRight();
    void crackleLoudnessFollowsSize();
    void burstStaysBelowCeiling();
    void heardMixKeepsToRealFire();
    void bedFollowsFireSize_data();
    void bedFollowsFireSize();
    void bedBrightnessFollowsFlicker();
};

void TestSoundHeard::initTestCase() {
    QVERIFY(FDir.isValid());
    FFile = FDir.filePath("capture.wav");
    QVERIFY(UseCapture(FDir.path(), Rate, FFile));
}

// The first sound of a crackle lies in the first update the mixer makes after the call, however
// late the call came in the update before.
void TestSoundHeard::crackleStartsAtTheNextUpdate() {
    std::vector<TStarted> Started;
    const TCapture C = Capture(1.0f, 0.0f, 1.0f, [&](TSoundPlayer& Player) {
        QVERIFY(MixUntil(Rate / 10));
        for (int I = 0; I < 8; ++I) {
            // Called at different moments within an update.
            QVERIFY(MixUntil(Mixed() + 1));
            QTest::qWait(3 * I);
            Started.push_back(CrackleAlone(Player, 0.5f, 0.5f, std::uint32_t(I)));
        }
    });
    QVERIFY(!C.Left.empty());
    qint64 Latest = 0;
    for (const TStarted& S : Started) {
        qint64 Onset = S.Before;
        while (Onset < qint64(C.Left.size()) && C.Left[size_t(Onset)] == 0 &&
               C.Right[size_t(Onset)] == 0)
            ++Onset;
        // A clip's first few samples may round to nothing.
        QVERIFY2(Onset <= S.After + 32,
                 qPrintable(QString("heard %1 frames after the update it was started in")
                                .arg(Onset - S.After)));
        Latest = std::max(Latest, Onset - S.Before);
    }
    qInfo("heard at most %lld frames (%.1f ms of the device's clock) after the frame mixed "
          "before the call",
          static_cast<long long>(Latest), 1000.0 * double(Latest) / Rate);
}

// Left, centre and right as the place goes, the edges mirror images of each other.
void TestSoundHeard::crackleIsPlacedLeftToRight() {
    const std::array<float, 5> Places{0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    std::vector<TStarted> Started;
    const TCapture C = Capture(1.0f, 0.0f, 1.0f, [&](TSoundPlayer& Player) {
        QVERIFY(MixUntil(Rate / 10));
        for (float Place : Places)
            Started.push_back(CrackleAlone(Player, 0.6f, Place, 7));
    });
    QCOMPARE(Started.size(), Places.size());
    std::vector<double> Balance;
    for (const TStarted& S : Started) {
        const std::array<double, 2> E = Energy(C, S);
        QVERIFY(E[0] > 0 || E[1] > 0);
        Balance.push_back(Db(std::max(E[0], 1e-12) / std::max(E[1], 1e-12)));
        qInfo("left over right %+.1f dB", Balance.back());
    }
    for (size_t I = 1; I < Balance.size(); ++I)
        QVERIFY2(Balance[I] < Balance[I - 1] - 3.0, qPrintable(QString::number(I)));
    QVERIFY(Balance.front() > 15.0);
    QVERIFY(std::abs(Balance[2]) < 0.5);
    QVERIFY(std::abs(Balance.front() + Balance.back()) < 1.0);
    QVERIFY(std::abs(Balance[1] + Balance[3]) < 1.0);
}

// A bigger flare-up is a louder crackle; the volume scales every one alike, the fire's size
// does not, or a crackle over a silent bed would be silent too.
void TestSoundHeard::crackleLoudnessFollowsSize() {
    const std::array<float, 5> Sizes{0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    constexpr int Draws = 4;
    std::vector<TStarted> Started, Halved;
    const TCapture C = Capture(1.0f, 0.0f, 1.0f, [&](TSoundPlayer& Player) {
        QVERIFY(MixUntil(Rate / 10));
        for (float Size : Sizes)
            for (int D = 0; D < Draws; ++D)
                Started.push_back(CrackleAlone(Player, Size, 0.5f, std::uint32_t(D)));
        // The biggest again, at half the volume: the same clip, as another came in between.
        Player.SetGain(0.5f, 1.0f);
        for (int D = 0; D < Draws; ++D)
            Halved.push_back(CrackleAlone(Player, 1.0f, 0.5f, std::uint32_t(D)));
    });
    QCOMPARE(Started.size(), Sizes.size() * Draws);
    // Every crackle of a bigger flare-up is louder than every one of a smaller.
    std::array<double, Sizes.size()> Quietest{}, Loudest{};
    for (size_t S = 0; S < Sizes.size(); ++S) {
        Quietest[S] = 0;
        Loudest[S] = -200;
        for (int D = 0; D < Draws; ++D) {
            const double Level = 20.0 * std::log10(PeakOf(C, Started[S * Draws + size_t(D)]));
            Quietest[S] = std::min(Quietest[S], Level);
            Loudest[S] = std::max(Loudest[S], Level);
        }
        qInfo("size %.2f: peaks %.1f .. %.1f dBFS", double(Sizes[S]), Quietest[S], Loudest[S]);
        QVERIFY2(S == 0 || Quietest[S] > Loudest[S - 1], qPrintable(QString::number(S)));
    }
    QVERIFY(Loudest.back() - Loudest.front() > 10.0);
    for (int D = 0; D < Draws; ++D) {
        const std::array<double, 2> Full =
            Energy(C, Started[(Sizes.size() - 1) * Draws + size_t(D)]);
        const std::array<double, 2> Half = Energy(C, Halved[size_t(D)]);
        QVERIFY2(std::abs(Db(Half[0] / Full[0]) + 6.02) < 0.05,
                 qPrintable(QString::number(Db(Half[0] / Full[0]))));
    }
}

// Eight big flare-ups in one frame, frame after frame, over the full bed at full volume: the
// mix stays below -1 dBFS, with no limiter, and they are heard.
void TestSoundHeard::burstStaysBelowCeiling() {
    // Unless the crackles make room for each other, such a burst overloads the mix.
    std::vector<float> Peaks;
    for (const crackle::TClip& Clip : crackle::MakeBank(1))
        Peaks.push_back(Clip.Peak());
    std::sort(Peaks.rbegin(), Peaks.rend());
    double Unchecked = 0;
    for (int I = 0; I < 8; ++I)
        Unchecked += 0.6 * Peaks[size_t(I)];
    QVERIFY2(Unchecked > Ceiling, qPrintable(QString::number(Unchecked)));

    qint64 From = 0;
    const TCapture C = Capture(1.0f, 1.0f, 1.0f, [&](TSoundPlayer& Player) {
        QVERIFY(MixUntil(Rate / 10));
        From = Mixed();
        for (int Frame = 0; Frame < 12; ++Frame) {
            for (int I = 0; I < 8; ++I)
                Player.Crackle(1.0f, float(I % 3) / 2.0f, std::uint32_t(Frame * 8 + I));
            QVERIFY(MixUntil(Mixed() + Update / 2));
        }
        QVERIFY(MixUntil(Mixed() + Rate / 5));
    });
    QVERIFY(!C.Left.empty());
    const float Peak = C.Peak();
    qInfo("peak of the bursts %.2f dBFS", 20.0 * std::log10(Peak));
    QVERIFY2(Peak < Ceiling, qPrintable(QString::number(20.0 * std::log10(Peak))));
    // Heard over the bed: its own peak is some 17 dB lower.
    QVERIFY2(C.Peak(From) > 0.3, qPrintable(QString::number(C.Peak(From))));
}

// A lively fire's flare-ups, update after update over the full bed: what is heard keeps to the
// ranges real fire was measured in, and below -1 dBFS.
void TestSoundHeard::heardMixKeepsToRealFire() {
    constexpr qint64 Seconds = 8;
    qint64 From = 0;
    const TCapture C = Capture(1.0f, 1.0f, 1.0f, [&](TSoundPlayer& Player) {
        QVERIFY(MixUntil(Rate / 10));
        From = Mixed();
        std::mt19937 Fire(11);
        const auto Unit = [&] { return float(Fire() >> 8) / 16777216.0f; };
        // Some seven flare-ups a second, as many as a wide fire makes, now and then several
        // in one update.
        const float Chance = 7.0f * float(Update) / Rate;
        // The updates a busy machine let pass unseen have their share too.
        for (qint64 Done = From; Done < From + Seconds * Rate;) {
            QVERIFY(MixUntil(Done + Update));
            for (const qint64 Now = Mixed(); Done + Update <= Now; Done += Update)
                for (int Tries = 0; Tries < 3; ++Tries)
                    if (Unit() < Chance / 3.0f)
                        Player.Crackle(Unit(), Unit(), Fire());
        }
    });
    QVERIFY(qint64(C.Left.size()) >= From + Seconds * Rate);
    // Every other frame is the sound at the loop's own rate, which the ranges are measured at.
    std::vector<double> Left, Right;
    for (qint64 N = From; N < From + Seconds * Rate; N += 2) {
        Left.push_back(C.Left[size_t(N)]);
        Right.push_back(C.Right[size_t(N)]);
    }
    const std::vector<double> Mono = firesound::monoMix(Left, Right);
    const firesound::SpectrumFigures Spectrum = firesound::measureSpectrum(Mono);
    for (std::size_t B = 0; B < firesound::BandCount; ++B)
        QVERIFY2(Spectrum.bandShareDb[B] >= firesound::BandShareLimits[B][0] &&
                     Spectrum.bandShareDb[B] <= firesound::BandShareLimits[B][1],
                 qPrintable(QString("band %1: %2 dB").arg(B).arg(Spectrum.bandShareDb[B])));
    QVERIFY2(Spectrum.centroidHz >= 2000.0 && Spectrum.centroidHz <= 5000.0,
             qPrintable(QString::number(Spectrum.centroidHz)));
    const double Correlation = firesound::correlation(Left, Right);
    QVERIFY2(Correlation >= 0.2 && Correlation <= 0.7, qPrintable(QString::number(Correlation)));
    const double Lufs = firesound::loudness(Left, Right);
    QVERIFY2(Lufs >= -26.0 && Lufs <= -20.0, qPrintable(QString::number(Lufs)));
    const firesound::CrackleFigures Crackles = firesound::measureCrackles(Mono);
    qInfo("heard: centroid %.0f Hz, L/R correlation %.3f, %.1f LUFS, %.2f crackles/s, sizes "
          "spread %.1f dB, colours spread %.2f octaves, peak %.2f dBFS",
          Spectrum.centroidHz, Correlation, Lufs, Crackles.perSecond, Crackles.sizeSpreadDb,
          Crackles.colourSpreadOctaves, 20.0 * std::log10(C.Peak()));
    QVERIFY2(Crackles.perSecond >= 1.0 && Crackles.perSecond <= 6.0,
             qPrintable(QString::number(Crackles.perSecond)));
    QVERIFY(C.Peak() < Ceiling);
}

void TestSoundHeard::bedFollowsFireSize_data() {
    QTest::addColumn<float>("Volume");
    QTest::addColumn<float>("Size");
    QTest::addColumn<double>("LowestDb"); // below the volume's ceiling
    QTest::addColumn<double>("HighestDb");
    QTest::newRow("full fire, full volume") << 1.0f << 1.0f << -0.01 << 0.01;
    QTest::newRow("full fire, slider at 40") << 0.4f << 1.0f << -0.01 << 0.01;
    QTest::newRow("half a fire") << 1.0f << 0.5f << -12.0 << -4.0;
    QTest::newRow("half a fire, slider at 40") << 0.4f << 0.5f << -12.0 << -4.0;
    QTest::newRow("a glow") << 1.0f << 0.1f << -40.0 << -12.0;
}

// The slider is the bed's ceiling, which a full fire reaches and a smaller one stays below.
void TestSoundHeard::bedFollowsFireSize() {
    QFETCH(float, Volume);
    QFETCH(float, Size);
    QFETCH(double, LowestDb);
    QFETCH(double, HighestDb);
    const TCapture C =
        // Counted from where the sound starts: a busy machine opens the device well before.
        Capture(Volume, Size, 1.0f, [&](TSoundPlayer&) { QVERIFY(MixUntil(Mixed() + Rate / 2)); });
    TFireHearing H{C, FireSound + 44, LoopFrames};
    QVERIFY(H.FindStart() >= 0);
    const qsizetype To = qsizetype(C.Left.size()) - Update;
    for (int Ch = 0; Ch < 2; ++Ch) {
        qsizetype Explained = 0;
        const double Gain = H.BedGain(H.Start, To, Ch, &Explained);
        // The bed alone, exactly the loop at one gain.
        QVERIFY(Explained > (To - H.Start) * 99 / 100);
        const double Below = 20.0 * std::log10(Gain / Volume);
        qInfo("channel %d: %.2f dB below the slider", Ch, Below);
        QVERIFY2(Below >= LowestDb && Below <= HighestDb, qPrintable(QString::number(Below)));
    }
}

// A steady fire's bed is darker than a lively one's: the same stretch of the loop has less
// energy above 5 kHz beside the rest.
void TestSoundHeard::bedBrightnessFollowsFlicker() {
    constexpr qsizetype Length = Rate / 2;
    std::array<double, 2> Share{};
    bool Filters = true;
    for (int Lively = 0; Lively < 2; ++Lively) {
        const TCapture C = Capture(1.0f, 1.0f, float(Lively), [&](TSoundPlayer&) {
            Filters =
                alcIsExtensionPresent(alcGetContextsDevice(alcGetCurrentContext()), "ALC_EXT_EFX");
            // Counted from where the sound starts: a busy machine opens the device well before.
            QVERIFY(MixUntil(Mixed() + Rate / 2 + 2 * Update));
        });
        if (!Filters)
            QSKIP("No filters on this device: the bed keeps its treble");
        qsizetype First = 0;
        while (First < qsizetype(C.Left.size()) && C.Left[size_t(First)] == 0)
            ++First;
        QVERIFY(First + Length <= qsizetype(C.Left.size()));
        std::vector<double> Mono(static_cast<size_t>(Length));
        for (qsizetype N = 0; N < Length; ++N)
            Mono[size_t(N)] = C.Left[size_t(First + N)] + C.Right[size_t(First + N)];
        const std::vector<double> Power = firesound::welchSpectrum(Mono, 4096);
        double High = 0, All = 0;
        for (size_t Bin = 1; Bin < Power.size(); ++Bin) {
            All += Power[Bin];
            if (double(Bin) * Rate / 4096.0 >= 5000.0)
                High += Power[Bin];
        }
        Share[size_t(Lively)] = High / All;
    }
    qInfo("treble above 5 kHz: steady %.4f, lively %.4f, %.1f dB", Share[0], Share[1],
          Db(Share[0] / Share[1]));
    QVERIFY2(Db(Share[0] / Share[1]) < -4.0, qPrintable(QString::number(Db(Share[0] / Share[1]))));
}

QTEST_GUILESS_MAIN(TestSoundHeard)
#include "tst_sound_heard.moc"
