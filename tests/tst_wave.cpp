// Reading RIFF/WAVE images: the built-in one and the ones to refuse.
#include "FireSound.h"
#include "WaveReader.h"

#include <QTest>
#include <QtEndian>
#include <cstring>

namespace {

// A canonical image of the given sample bytes, for cases to bend.
QByteArray Canonical(const QByteArray& Samples, std::uint16_t FormatTag = 1) {
    // The header is 44 bytes: 12 for the RIFF header, 24 for the fmt chunk with its own 8-byte
    // header, and 8 for the data header. The samples follow at offset 44, and the tests below bend
    // the image at these fixed offsets.
    QByteArray Image(44, '\0');
    auto Put32 = [&](int At, std::uint32_t V) { qToLittleEndian(V, Image.data() + At); };
    auto Put16 = [&](int At, std::uint16_t V) { qToLittleEndian(V, Image.data() + At); };
    std::memcpy(Image.data(), "RIFF", 4);
    // The RIFF size counts everything after its own field, so 44 - 8 = 36 header bytes plus the
    // samples. With 8 sample bytes it is 44.
    Put32(4, 36 + Samples.size());
    std::memcpy(Image.data() + 8, "WAVEfmt ", 8);
    Put32(16, 16);
    Put16(20, FormatTag);
    Put16(22, 2);
    Put32(24, 22050);
    // These fields must agree with one another: 2 channels of 16 bits make a block of 4 bytes, and
    // 22050 blocks a second make 88200 bytes a second.
    Put32(28, 88200);
    Put16(32, 4);
    Put16(34, 16);
    std::memcpy(Image.data() + 36, "data", 4);
    Put32(40, Samples.size());
    return Image + Samples;
}

// Only the address counts. A data pointer that still equals it was not assigned by the reader.
unsigned char Marker;

struct TResult {
    bool Ok;
    WaveFormat Format;
    unsigned char* Data;
    std::int32_t DataSize;
};

// Reads with outputs preset to a marker, so untouched outputs show.
TResult Read(const QByteArray& Image) {
    TResult R;
    std::memset(&R.Format, 0xAB, sizeof R.Format);
    R.Data = &Marker;
    R.DataSize = -7;
    // Takes the in-memory way in, where the length of the image is known from the start.
    R.Ok = LoadWaveFromMemory(Image.constData(), std::int32_t(Image.size()), R.Format, R.Data,
                              R.DataSize);
    return R;
}

// A stream that cannot tell how much is left, as a pipe cannot: the reader finds a short image
// only by reading it.
class TPipe : public TByteStream {
public:
    explicit TPipe(const QByteArray& Bytes) : FBytes(Bytes) {}
    // mid() stops at the end of the bytes, so a request past it yields a short count, and 0 once
    // all is read. With 10 bytes left, a request for 16 returns 10.
    std::size_t Read(void* Into, std::size_t Count) override {
        const QByteArray Part = FBytes.mid(FAt, qsizetype(Count));
        std::memcpy(Into, Part.constData(), size_t(Part.size()));
        FAt += Part.size();
        return size_t(Part.size());
    }

private:
    QByteArray FBytes;
    qsizetype FAt = 0;
};

// Uses the same presets as Read, so that Untouched can judge the results of both.
TResult ReadPiped(const QByteArray& Image) {
    TResult R;
    std::memset(&R.Format, 0xAB, sizeof R.Format);
    R.Data = &Marker;
    R.DataSize = -7;
    TPipe Pipe(Image);
    R.Ok = ReadWave(Pipe, R.Format, R.Data, R.DataSize);
    return R;
}

// Must mirror the presets of Read and ReadPiped: 0xAB in each format byte, -7 as the size and the
// marker's address. Change one of them and this check has to follow.
bool Untouched(const TResult& R) {
    WaveFormat Fresh;
    std::memset(&Fresh, 0xAB, sizeof Fresh);
    return std::memcmp(&Fresh, &R.Format, sizeof Fresh) == 0 && R.DataSize == -7 &&
           R.Data == &Marker;
}

} // namespace

class TestWave : public QObject {
    Q_OBJECT

private slots:
    void builtInImage();
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void dataSizeBeyondSigned32Bits();
};

void TestWave::builtInImage() {
    WaveFormat Format;
    unsigned char* Data = nullptr;
    std::int32_t DataSize = 0;
    QVERIFY(LoadWaveFromMemory(FireSound, FireSoundSize, Format, Data, DataSize));
    // On success the caller owns the buffer and frees it as an array. It is taken over before the
    // checks because a failing QCOMPARE returns from the function at once.
    std::unique_ptr<unsigned char[]> Owned(Data);
    QCOMPARE(std::memcmp(Format.ChunkID, "fmt ", 4), 0);
    QCOMPARE(Format.ChunkSize, 16u);
    QCOMPARE(Format.FormatTag, 1);
    QCOMPARE(Format.Channels, 2);
    QCOMPARE(Format.SampleRate, 22050u);
    QCOMPARE(Format.ByteRate, 88200u);
    QCOMPARE(Format.BlockAlign, 4);
    QCOMPARE(Format.BitsPerSample, 16);
    QCOMPARE(DataSize, 881596);
    QVERIFY(std::memcmp(Data, FireSound + 44, 881596) == 0);
}

void TestWave::accepted_data() {
    QTest::addColumn<QByteArray>("Image");
    QTest::addColumn<int>("FormatTag");
    const QByteArray Samples("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    QTest::newRow("canonical") << Canonical(Samples) << 1;
    // The format tag is not looked at.
    QTest::newRow("format tag 3") << Canonical(Samples, 3) << 3;
    QByteArray WrongRiffSize = Canonical(Samples);
    // The true value for 8 sample bytes would be 44. The image is still accepted, so the RIFF size
    // does not decide the outcome.
    qToLittleEndian<std::uint32_t>(12345, WrongRiffSize.data() + 4);
    QTest::newRow("wrong RIFF size") << WrongRiffSize << 1;
    QTest::newRow("no samples") << Canonical(QByteArray()) << 1;
    // The data header still says 8, so the four extra bytes must not show up in the returned size.
    QTest::newRow("bytes after the data") << Canonical(Samples) + "tail" << 1;
}

void TestWave::accepted() {
    QFETCH(QByteArray, Image);
    QFETCH(int, FormatTag);
    // Both ways in have to give the same answer for the same image.
    for (const TResult& R : {Read(Image), ReadPiped(Image)}) {
        QVERIFY(R.Ok);
        std::unique_ptr<unsigned char[]> Owned(R.Data);
        QCOMPARE(int(R.Format.FormatTag), FormatTag);
        // The expected size comes from the image's own data header, not from the length of the
        // image, which would be 4 too large in the row with the tail.
        const std::int32_t Size = qFromLittleEndian<std::uint32_t>(Image.constData() + 40);
        QCOMPARE(R.DataSize, Size);
        QVERIFY(std::memcmp(R.Data, Image.constData() + 44, Size) == 0);
    }
}

void TestWave::refused_data() {
    QTest::addColumn<QByteArray>("Image");
    const QByteArray Samples(400, '\x11');
    const QByteArray Good = Canonical(Samples);
    // Each call bends a fresh copy, so one row's damage never reaches another.
    auto With = [&](int At, const char* Bytes, int Count) {
        QByteArray Bent = Good;
        std::memcpy(Bent.data() + At, Bytes, Count);
        return Bent;
    };
    QTest::newRow("riff in lower case") << With(0, "riff", 4);
    QTest::newRow("not WAVE") << With(8, "AVI ", 4);
    // The count is given because the tag holds a zero byte. Only the fourth character differs from
    // the proper tag, which ends in a space.
    QTest::newRow("no fmt chunk") << With(12, "fmt\0", 4);
    QTest::newRow("data tag with a zero byte") << With(36, "dat\0", 4);
    // An 18-byte fmt body pushes the data header two bytes on.
    QByteArray Extended = Good;
    qToLittleEndian<std::uint32_t>(18, Extended.data() + 16);
    Extended.insert(36, QByteArray(2, '\0'));
    QTest::newRow("18-byte fmt chunk") << Extended;
    QByteArray List = Good;
    // The chunk is well formed: a tag, a size of 4 and 4 bytes of body, 12 in all. It moves the
    // data header from offset 36 to 48.
    List.insert(36, QByteArray("LIST\x04\0\0\0INFO", 12));
    QTest::newRow("LIST chunk before the data") << List;
    QTest::newRow("empty") << QByteArray();
    // The cuts each fall just short or midway: 11 of the 12 RIFF header bytes, 30 of the 36 up to
    // the end of the fmt chunk, 43 of the 44 header bytes, and 399 of 400 samples.
    QTest::newRow("cut in the RIFF header") << Good.left(11);
    QTest::newRow("cut in the fmt chunk") << Good.left(30);
    QTest::newRow("cut in the data header") << Good.left(43);
    QTest::newRow("fewer samples than promised") << Good.left(44 + 399);
}

void TestWave::refused() {
    QFETCH(QByteArray, Image);
    for (const TResult& R : {Read(Image), ReadPiped(Image)}) {
        QVERIFY(!R.Ok);
        // A refusal must leave all three outputs as they were, even when the fault shows only
        // after the header has been read.
        QVERIFY(Untouched(R));
    }
}

void TestWave::dataSizeBeyondSigned32Bits() {
    QByteArray Image = Canonical(QByteArray(16, '\0'));
    // 2147483648 is one more than a signed 32-bit size can hold; converted unchecked it would turn
    // negative.
    qToLittleEndian<std::uint32_t>(0x80000000u, Image.data() + 40);
    const TResult R = Read(Image);
    QVERIFY(!R.Ok);
    QVERIFY(Untouched(R));
    // A negative length is no image at all.
    WaveFormat F;
    unsigned char* D = nullptr;
    std::int32_t S = 0;
    QVERIFY(!LoadWaveFromMemory(Image.constData(), -1, F, D, S));
    QVERIFY(!D);
}

// No application object is created, since nothing here needs an event loop or a window.
QTEST_APPLESS_MAIN(TestWave)
#include "tst_wave.moc"
