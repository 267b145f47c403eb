#include "FireSound.h"
#include "FireSoundAnalysis.h"

#include <QtTest>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace {

constexpr std::size_t HeaderSize = 44;
constexpr int Channels = 2;
constexpr std::size_t Frames = 220399;

std::span<const unsigned char> image() {
    return {FireSound, sizeof(FireSound)};
}

std::uint32_t littleEndian(std::size_t offset, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | FireSound[offset + static_cast<std::size_t>(i)];
    return v;
}

std::vector<double> channel(int ch) {
    return firesound::pcm16Channel(image().subspan(HeaderSize), Channels, ch);
}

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

Q_DECLARE_METATYPE(Splice)

class TestFireSound : public QObject {
    Q_OBJECT

private slots:
    void tags_data();
    void tags();
    void fields_data();
    void fields();
    void dataChunkFillsTheImage();

    void level_data();
    void level();
    void soundIsAliveAndWide();
    void truePeakSeesBetweenSamples();

    void seam_data();
    void seam();
    void seamMeasureFlagsSplices_data();
    void seamMeasureFlagsSplices();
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
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(FireSound) + offset, 4), tag);
}

void TestFireSound::fields_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("width");
    QTest::addColumn<quint32>("expected");
    QTest::newRow("riff size") << 4 << 4 << quint32(881632);
    QTest::newRow("fmt size") << 16 << 4 << quint32(16);
    QTest::newRow("format tag") << 20 << 2 << quint32(1);
    QTest::newRow("channels") << 22 << 2 << quint32(2);
    QTest::newRow("sample rate") << 24 << 4 << quint32(22050);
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
    QCOMPARE(HeaderSize + littleEndian(40, 4), sizeof(FireSound));
    QCOMPARE(std::size_t(8) + littleEndian(4, 4), sizeof(FireSound));
    QCOMPARE(std::size_t(littleEndian(40, 4)), Frames * littleEndian(32, 2));
}

void TestFireSound::level_data() {
    QTest::addColumn<int>("ch");
    QTest::newRow("left") << 0;
    QTest::newRow("right") << 1;
}

void TestFireSound::level() {
    QFETCH(int, ch);
    const std::vector<double> s = channel(ch);

    const double peakDb = firesound::toDecibels(firesound::truePeak(s));
    QVERIFY2(peakDb <= -1.0, QByteArray::number(peakDb, 'f', 2) + " dBFS true peak");

    for (std::size_t i = 0; i < s.size(); ++i) {
        if (std::abs(s[i]) * 32768.0 >= 32767.0)
            QFAIL(QByteArray("full-scale sample at frame ") + QByteArray::number(qulonglong(i)));
    }

    const double dc = firesound::dcOffset(s);
    QVERIFY2(std::abs(dc) < 0.001, QByteArray::number(dc, 'g', 4) + " FS DC");
}

void TestFireSound::soundIsAliveAndWide() {
    const std::vector<double> left = channel(0);
    const std::vector<double> right = channel(1);
    for (const std::vector<double>* s : {&left, &right}) {
        const double level = rms(*s);
        QVERIFY2(firesound::toDecibels(level) > -40.0, "the sound is (nearly) silent");
        // Crackles standing out of the bed keep the crest high; a squashed or steady
        // noise would not.
        const double crestDb = firesound::toDecibels(firesound::truePeak(*s) / level);
        QVERIFY2(crestDb >= 12.0, QByteArray::number(crestDb, 'f', 1) + " dB crest");
    }
    double cross = 0.0;
    for (std::size_t i = 0; i < left.size(); ++i)
        cross += left[i] * right[i];
    const double correlation = cross / static_cast<double>(left.size()) / (rms(left) * rms(right));
    QVERIFY2(correlation < 0.8, QByteArray::number(correlation, 'f', 3) + " L/R correlation");
}

void TestFireSound::truePeakSeesBetweenSamples() {
    // A quarter-rate sine sampled 45 degrees off its crests never shows its peak in a sample.
    std::vector<double> s(4000);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::sin(std::numbers::pi / 2.0 * static_cast<double>(i) + std::numbers::pi / 4.0);
    QVERIFY(std::abs(std::abs(s[0]) - std::sqrt(0.5)) < 1e-9);
    QVERIFY(std::abs(firesound::truePeak(s) - 1.0) < 0.01);
}

void TestFireSound::seam_data() {
    level_data();
}

void TestFireSound::seam() {
    QFETCH(int, ch);
    const firesound::SeamFigures f = firesound::measureSeam(channel(ch));
    QVERIFY2(f.lowBandSeamless(), describe(f));
    QVERIFY2(f.highBandSeamless(), describe(f));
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

QTEST_APPLESS_MAIN(TestFireSound)
#include "tst_fire_sound.moc"
