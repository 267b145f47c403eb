/*
 * Checks an embedded WAVE image and the firesound functions that measure it. The header tests read
 * FireSound's bytes directly, while the crest and seam tests decode its samples through channel()
 * and hand them to the analysis code. The remaining tests feed synthetic tones, noise and clicks,
 * whose right answers follow from arithmetic, to the same analysis functions. QtTest runs each
 * private slot as a test and takes its rows from the slot of the same name ending in _data. The
 * tests only read the image and build their own signals, so none depends on another having run
 * first.
 */
#include "FireSound.h"
#include "FireSoundAnalysis.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace {

// Samples start after 12 bytes of RIFF header, 8 + 16 bytes of fmt chunk and 8 bytes of data chunk
// header: 12 + 24 + 8 = 44.
constexpr std::size_t HeaderSize = 44;
constexpr int Channels = 2;
constexpr std::size_t Frames = 220399;

std::span<const unsigned char> image() {
    // sizeof gives the byte count only while FireSound is declared as an array of known size; a
    // pointer would yield the pointer's size.
    return {FireSound, sizeof(FireSound)};
}

// Walks from the last byte to the first, so the most significant byte is shifted furthest. The
// sample rate bytes 22 56 00 00 (hex) give 0x5622 = 22050. Width may be at most 4, since v holds
// 32 bits.
std::uint32_t littleEndian(std::size_t offset, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | FireSound[offset + static_cast<std::size_t>(i)];
    return v;
}

std::vector<double> channel(int ch) {
    return firesound::pcm16Channel(image().subspan(HeaderSize), Channels, ch);
}

// An empty vector would give 0/0, a NaN, so callers must pass samples.
double rms(const std::vector<double>& s) {
    double sum = 0.0;
    for (double v : s)
        sum += v * v;
    return std::sqrt(sum / static_cast<double>(s.size()));
}

QByteArray describe(const firesound::SeamFigures& f) {
    return QByteArray("low band: seam step ") + QByteArray::number(f.lowSeamStep, 'g', 4) +
           ", interior p99.9 " + QByteArray::number(f.lowInteriorStep, 'g', 4) +
           "; high band: seam jump " + QByteArray::number(f.highSeamJump, 'f', 2) +
           " dB, interior p95 " + QByteArray::number(f.highInteriorJump, 'f', 2) + " dB";
}

enum class Splice { LevelDrop, DcStep };

} // namespace

// Lets Splice be used as a test data column. The macro specializes a Qt template, so it has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Splice)

class TestFireSound : public QObject {
    Q_OBJECT

private slots:
    void tags_data();
    void tags();
    void fields_data();
    void fields();
    void dataChunkFillsTheImage();

    void noiseKeepsItsCrest();
    void truePeakSeesBetweenSamples();

    void seamMeasureFlagsSplices_data();
    void seamMeasureFlagsSplices();

    void bandShares_data();
    void bandShares();
    void loudnessOfKnownTones_data();
    void loudnessOfKnownTones();
    void correlationOfKnownPairs();
    void cracklesCounted_data();
    void cracklesCounted();
    void recurrenceOneLoopLater();
};

void TestFireSound::tags_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("tag");
    QTest::newRow("riff") << 0 << QByteArray("RIFF");
    QTest::newRow("wave") << 8 << QByteArray("WAVE");
    QTest::newRow("fmt") << 12 << QByteArray("fmt ");
    QTest::newRow("data") << 36 << QByteArray("data");
}

void TestFireSound::tags() {
    QFETCH(int, offset);
    QFETCH(QByteArray, tag);
    // The explicit length of 4 matters because the tags in the image have no terminating zero.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(FireSound) + offset, 4), tag);
}

void TestFireSound::fields_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("width");
    QTest::addColumn<quint32>("expected");
    // The RIFF size leaves out its own tag and size field: 881640 - 8 = 881632.
    QTest::newRow("riff size") << 4 << 4 << quint32(881632);
    QTest::newRow("fmt size") << 16 << 4 << quint32(16);
    QTest::newRow("format tag") << 20 << 2 << quint32(1);
    QTest::newRow("channels") << 22 << 2 << quint32(2);
    QTest::newRow("sample rate") << 24 << 4 << quint32(22050);
    // Byte rate is sample rate times block align, 22050 * 4 = 88200, and block align is 2 channels
    // * 2 bytes = 4. A change of format has to change these rows together.
    QTest::newRow("byte rate") << 28 << 4 << quint32(88200);
    QTest::newRow("block align") << 32 << 2 << quint32(4);
    QTest::newRow("bits per sample") << 34 << 2 << quint32(16);
    QTest::newRow("data size") << 40 << 4 << quint32(881596);
}

void TestFireSound::fields() {
    QFETCH(int, offset);
    QFETCH(int, width);
    QFETCH(quint32, expected);
    QCOMPARE(littleEndian(static_cast<std::size_t>(offset), width), expected);
}

void TestFireSound::dataChunkFillsTheImage() {
    QCOMPARE(sizeof(FireSound), std::size_t(881640));
    QCOMPARE(static_cast<std::size_t>(FireSoundSize), sizeof(FireSound));
    // Ties the header's sizes to the real array: 44 + 881596 and 8 + 881632 both give 881640, so
    // no bytes trail the data chunk. The last check requires whole frames, 220399 * 4 = 881596.
    QCOMPARE(HeaderSize + littleEndian(40, 4), sizeof(FireSound));
    QCOMPARE(std::size_t(8) + littleEndian(4, 4), sizeof(FireSound));
    QCOMPARE(std::size_t(littleEndian(40, 4)), Frames * littleEndian(32, 2));
}

// The generator holds the loop's peak, DC, stereo width and loudness to its limits or the build
// fails; what it does not measure is whether the noise is still noise.
void TestFireSound::noiseKeepsItsCrest() {
    for (int ch = 0; ch < Channels; ++ch) {
        const std::vector<double> s = channel(ch);
        // Noise keeps its crest; a squashed or clipped one would not.
        const double crestDb = firesound::toDecibels(firesound::truePeak(s) / rms(s));
        // As an amplitude ratio 12 dB is a peak of about 4 times the RMS; a plain sine reaches
        // only 3 dB.
        QVERIFY2(crestDb >= 12.0, QByteArray::number(crestDb, 'f', 1) + " dB crest");
    }
}

void TestFireSound::truePeakSeesBetweenSamples() {
    // A quarter-rate sine sampled 45 degrees off its crests never shows its peak in a sample.
    std::vector<double> s(4000);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::sin(std::numbers::pi / 2.0 * static_cast<double>(i) + std::numbers::pi / 4.0);
    // Confirms the premise first: the samples are all about 0.707 in size, so a plain maximum
    // would read 3 dB low. Only interpolation between samples can find the crest of 1.0.
    QVERIFY(std::abs(std::abs(s[0]) - std::sqrt(0.5)) < 1e-9);
    QVERIFY(std::abs(firesound::truePeak(s) - 1.0) < 0.01);
}

void TestFireSound::seamMeasureFlagsSplices_data() {
    QTest::addColumn<int>("ch");
    QTest::addColumn<Splice>("splice");
    QTest::newRow("left, level drop") << 0 << Splice::LevelDrop;
    QTest::newRow("right, level drop") << 1 << Splice::LevelDrop;
    QTest::newRow("left, dc step") << 0 << Splice::DcStep;
    QTest::newRow("right, dc step") << 1 << Splice::DcStep;
}

void TestFireSound::seamMeasureFlagsSplices() {
    QFETCH(int, ch);
    QFETCH(Splice, splice);
    // Changing the second half puts a splice at the loop point (and one in the middle, which
    // is too short to move the interior percentiles).
    std::vector<double> s = channel(ch);
    for (std::size_t i = s.size() / 2; i < s.size(); ++i) {
        // A factor of 0.1 drops the level by 20 dB, which the high band figure should show, while
        // adding 0.5 moves the mean and leaves the noise itself alone, which the low band figure
        // should show. Each splice is therefore checked against its own band only.
        if (splice == Splice::LevelDrop)
            s[i] *= 0.1;
        else
            s[i] += 0.5;
    }
    const firesound::SeamFigures f = firesound::measureSeam(s);
    if (splice == Splice::LevelDrop)
        QVERIFY2(!f.highBandSeamless(), describe(f));
    else
        QVERIFY2(!f.lowBandSeamless(), describe(f));
}

namespace {

// Frames / Rate is the loop's length in seconds only while this agrees with the sample rate in the
// image's header.
constexpr int Rate = firesound::SampleRate;

std::vector<double> sine(double freq, double amplitude, std::size_t frames, int rate = Rate) {
    std::vector<double> s(frames);
    for (std::size_t i = 0; i < frames; ++i)
        s[i] = amplitude * std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate);
    return s;
}

// Uniform white noise from a fixed seed, written out here rather than taken from the generator.
std::vector<double> noise(std::size_t frames, std::uint32_t seed) {
    std::vector<double> s(frames);
    std::uint32_t x = seed;
    for (double& v : s) {
        // The multiplication wraps modulo 2^32 by the rules of unsigned arithmetic, and the same
        // seed repeats the same samples on every platform.
        x = x * 1664525u + 1013904223u;
        // Drops the low 8 bits, the least random ones of such a generator, and maps the other 24
        // to [-1, 1): 0 gives -1 and 2^23 gives 0.
        v = static_cast<double>(x >> 8) / 8388608.0 - 1.0;
    }
    return s;
}

} // namespace

void TestFireSound::bandShares_data() {
    QTest::addColumn<double>("freq"); // 0 for white noise
    QTest::addColumn<int>("band");
    QTest::addColumn<double>("shareDb");
    QTest::addColumn<double>("centroid");
    // A share of 0 dB means that practically all the power lies in the named band.
    QTest::newRow("3 kHz tone") << 3000.0 << 6 << 0.0 << 3000.0;
    QTest::newRow("90 Hz tone") << 90.0 << 1 << 0.0 << 90.0;
    // White noise spreads its power by bandwidth: 3 of the 10.98 kHz lie in the top band.
    QTest::newRow("white noise, top band")
        << 0.0 << 8 << 10.0 * std::log10(3000.0 / 10980.0) << 5510.0;
    // 43 Hz of 10980 Hz is about -24.1 dB, against -5.6 dB for the top band. A flat spectrum has
    // its centroid mid-range, 5510 Hz.
    QTest::newRow("white noise, lowest band")
        << 0.0 << 0 << 10.0 * std::log10(43.0 / 10980.0) << 5510.0;
}

void TestFireSound::bandShares() {
    QFETCH(double, freq);
    QFETCH(int, band);
    QFETCH(double, shareDb);
    QFETCH(double, centroid);
    // Noise gets 20 seconds rather than 5 because its measured band power scatters, and a longer
    // run averages that down to fit the 0.3 dB tolerance.
    const std::vector<double> s = freq > 0 ? sine(freq, 0.5, 5 * Rate) : noise(20 * Rate, 17);
    const firesound::SpectrumFigures f = firesound::measureSpectrum(s);
    QVERIFY2(std::abs(f.bandShareDb[static_cast<std::size_t>(band)] - shareDb) < 0.3,
             QByteArray::number(f.bandShareDb[static_cast<std::size_t>(band)], 'f', 2));
    QVERIFY2(std::abs(f.centroidHz - centroid) < 0.02 * centroid,
             QByteArray::number(f.centroidHz, 'f', 0));
}

void TestFireSound::loudnessOfKnownTones_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<double>("freq");
    QTest::addColumn<double>("amplitudeDb");
    QTest::addColumn<bool>("bothChannels");
    QTest::addColumn<double>("lufs");
    // A full-scale 997 Hz tone in one channel reads -3.01 LKFS by the standard's own example.
    QTest::newRow("48 kHz, one channel") << 48000 << 997.0 << 0.0 << false << -3.01;
    // Two equal channels double the power, adding 3.01 dB to the one-channel reading, so at 997 Hz
    // the loudness equals the tone's amplitude in dB.
    QTest::newRow("48 kHz, both channels, -20 dB") << 48000 << 997.0 << -20.0 << true << -20.0;
    QTest::newRow("22.05 kHz, both channels, -23 dB") << Rate << 997.0 << -23.0 << true << -23.0;
    // K-weighting lifts the treble by about 4 dB and takes some 13 dB off 20 Hz.
    QTest::newRow("22.05 kHz, 4 kHz") << Rate << 4000.0 << -30.0 << true << -26.6;
    // Relative to 997 Hz the weighting takes about 14 dB off, giving -20 - 14 = -34; the 4 kHz row
    // gains 3.4 dB, giving -30 + 3.4 = -26.6.
    QTest::newRow("22.05 kHz, 20 Hz") << Rate << 20.0 << -20.0 << true << -34.0;
}

void TestFireSound::loudnessOfKnownTones() {
    QFETCH(int, rate);
    QFETCH(double, freq);
    QFETCH(double, amplitudeDb);
    QFETCH(bool, bothChannels);
    QFETCH(double, lufs);
    const auto frames = static_cast<std::size_t>(5 * rate);
    const std::vector<double> tone = sine(freq, std::pow(10.0, amplitudeDb / 20.0), frames, rate);
    const std::vector<double> silence(frames, 0.0);
    const double measured = firesound::loudness(tone, bothChannels ? tone : silence, rate);
    QVERIFY2(std::abs(measured - lufs) < 0.6, QByteArray::number(measured, 'f', 2));
}

void TestFireSound::correlationOfKnownPairs() {
    const std::vector<double> a = noise(Rate, 1), b = noise(Rate, 2);
    std::vector<double> half(a.size()), inverted(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Adding independent noise of equal power doubles the variance but leaves the covariance
        // with a unchanged, so the correlation is 1/sqrt(2), about 0.707.
        half[i] = a[i] + b[i];
        // The factor of -0.5 checks that the sign counts and the level does not.
        inverted[i] = -0.5 * a[i];
    }
    QVERIFY(std::abs(firesound::correlation(a, a) - 1.0) < 1e-9);
    QVERIFY(std::abs(firesound::correlation(a, inverted) + 1.0) < 1e-9);
    // Chance correlation over 22050 independent samples is around 0.007, so 0.03 leaves room
    // without hiding a real link.
    QVERIFY(std::abs(firesound::correlation(a, b)) < 0.03);
    QVERIFY(std::abs(firesound::correlation(a, half) - std::sqrt(0.5)) < 0.03);
}

void TestFireSound::cracklesCounted_data() {
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("varied");
    QTest::newRow("none") << 0 << false;
    QTest::newRow("one repeated click, 3 a second") << 30 << false;
    QTest::newRow("varied clicks, 5 a second") << 50 << true;
}

void TestFireSound::cracklesCounted() {
    QFETCH(int, clicks);
    QFETCH(bool, varied);
    // Ten seconds of steady hiss with resonant clicks at known moments.
    std::vector<double> s = noise(10 * Rate, 5);
    for (double& v : s)
        v *= 0.05;
    for (int c = 0; c < clicks; ++c) {
        // Frequencies run from 2500 to 7500 Hz in 7 steps, about 1.6 octaves, and amplitudes from
        // 0.6 to 2.4 in 5 steps, 12 dB. As 7 and 5 share no factor, size and colour vary
        // independently.
        const double freq = varied ? 2500.0 * std::pow(3.0, (c % 7) / 6.0) : 4000.0;
        const double amplitude = varied ? 0.6 * std::pow(2.0, (c % 5) / 2.0) : 1.0;
        // Starts are evenly spaced, 0.194 s apart for 50 clicks. The last begins near 9.61 s, so
        // its 200 samples (9 ms) stay inside the ten-second buffer. With no clicks the loop body
        // never runs, so nothing is divided by zero.
        const auto at = static_cast<std::size_t>((0.1 + 9.7 * c / clicks) * Rate);
        for (std::size_t i = 0; i < 200; ++i)
            s[at + i] += amplitude * std::exp(-static_cast<double>(i) / 40.0) *
                         std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(i) / Rate);
    }
    const firesound::CrackleFigures f = firesound::measureCrackles(s);
    // The exact count means no click is missed, none is counted twice while it rings, and the hiss
    // alone triggers nothing.
    QCOMPARE(int(f.onsetSeconds.size()), clicks);
    QVERIFY(std::abs(f.perSecond - clicks / 10.0) < 1e-9);
    if (clicks == 0)
        return;
    // Where a click falls among the 5 ms windows moves its measured size by a dB or two.
    if (varied) {
        // The limits sit well inside the spread put in, 12 dB and 1.6 octaves, and above what the
        // repeated click may show.
        QVERIFY2(f.sizeSpreadDb > 6.0, QByteArray::number(f.sizeSpreadDb));
        QVERIFY2(f.colourSpreadOctaves > 0.8, QByteArray::number(f.colourSpreadOctaves));
    } else {
        QVERIFY2(f.sizeSpreadDb < 3.0, QByteArray::number(f.sizeSpreadDb));
        QVERIFY2(f.colourSpreadOctaves < 0.2, QByteArray::number(f.colourSpreadOctaves));
    }
}

void TestFireSound::recurrenceOneLoopLater() {
    const double period = Frames / static_cast<double>(Rate);
    // Four crackles, two of which come back one loop later, one of them slightly late.
    const std::vector<double> onsets{1.0, 2.5, 1.0 + period, 2.5 + period + 0.008, 4.0 + period};
    // The share is taken over all five onsets. The pairs starting at 1.0 and 2.5 match, the second
    // despite being 8 ms late, while 4.0 + period has no onset at 4.0 to match.
    QCOMPARE(firesound::recurrence(onsets, period), 2.0 / 5.0);
    const std::vector<double> late{1.0, 1.0 + period + 0.05};
    // A delay of 50 ms is too late to count. QCOMPARE compares doubles relatively, so an expected
    // 0.0 is met only by exactly zero.
    QCOMPARE(firesound::recurrence(late, period), 0.0);
}

QTEST_APPLESS_MAIN(TestFireSound)
#include "tst_fire_sound.moc"
