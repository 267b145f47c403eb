// Reading the built-in RIFF/WAVE image: the canonical 44-byte header only.
#include "FSettings.h"

#include <QBuffer>
#include <QByteArray>
#include <QtEndian>
#include <cstring>
#include <limits>
#include <new>

namespace {

bool ReadExactly(QIODevice& Stream, void* Into, qint64 Count) {
    return Stream.read(static_cast<char*>(Into), Count) == Count;
}

bool TagIs(const char (&Tag)[4], const char* Expected) {
    return std::memcmp(Tag, Expected, 4) == 0;
}

} // namespace

bool TFormSettings::LoadWaveFromMemory(const void* Buffer, std::int32_t Size, WaveFormat& Format,
                                       unsigned char*& Data, std::int32_t& DataSize) {
    if (!Buffer || Size < 0)
        return false;
    // The stream reads its own copy of the image.
    QByteArray Image(static_cast<const char*>(Buffer), Size);
    QBuffer Stream(&Image);
    Stream.open(QIODevice::ReadOnly);
    return ReadWave(Stream, Format, Data, DataSize);
}

bool TFormSettings::ReadWave(QIODevice& Stream, WaveFormat& Format, unsigned char*& Data,
                             std::int32_t& DataSize) {
    struct {
        char Riff[4];
        std::uint32_t RiffSize;
        char Wave[4];
    } Header;
    if (!ReadExactly(Stream, &Header, sizeof Header) || !TagIs(Header.Riff, "RIFF") ||
        !TagIs(Header.Wave, "WAVE"))
        return false;

    WaveFormat Fmt;
    if (!ReadExactly(Stream, &Fmt, sizeof Fmt) || !TagIs(Fmt.ChunkID, "fmt "))
        return false;
    Fmt.ChunkSize = qFromLittleEndian(Fmt.ChunkSize);
    Fmt.FormatTag = qFromLittleEndian(Fmt.FormatTag);
    Fmt.Channels = qFromLittleEndian(Fmt.Channels);
    Fmt.SampleRate = qFromLittleEndian(Fmt.SampleRate);
    Fmt.ByteRate = qFromLittleEndian(Fmt.ByteRate);
    Fmt.BlockAlign = qFromLittleEndian(Fmt.BlockAlign);
    Fmt.BitsPerSample = qFromLittleEndian(Fmt.BitsPerSample);

    struct {
        char Tag[4];
        std::uint32_t Size;
    } DataHeader;
    if (!ReadExactly(Stream, &DataHeader, sizeof DataHeader) || !TagIs(DataHeader.Tag, "data"))
        return false;
    const std::uint32_t Size = qFromLittleEndian(DataHeader.Size);
    if (Size > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return false;

    // The outputs change only when the whole image has been read: a header
    // that promises more samples than the image holds is refused, before a
    // block of the promised size is asked for.
    if (!Stream.isSequential() && Stream.bytesAvailable() < qint64(Size))
        return false;
    auto* Samples = new (std::nothrow) unsigned char[Size];
    if (!Samples)
        return false;
    if (!ReadExactly(Stream, Samples, Size)) {
        delete[] Samples;
        return false;
    }
    Format = Fmt;
    DataSize = static_cast<std::int32_t>(Size);
    Data = Samples;
    return true;
}
