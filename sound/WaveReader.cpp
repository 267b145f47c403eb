/*
 * Turns a WAV image into a format record and a newly allocated block of samples.
 * LoadWaveFromMemory wraps the image in a TMemoryStream and hands it to ReadWave, which takes the
 * RIFF header, the format and the data chunk strictly in that order. ReadWave reads through
 * ReadExactly alone, so an image cut short at any point is refused. On success the caller owns the
 * block and frees it with delete[].
 */
#include "WaveReader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

bool ReadExactly(TByteStream& Stream, void* Into, std::size_t Count) {
    return Stream.Read(Into, Count) == Count;
}

// Tags carry no terminating zero, so exactly four bytes are compared.
bool TagIs(const char (&Tag)[4], const char* Expected) {
    return std::memcmp(Tag, Expected, 4) == 0;
}

// RIFF's fields are little-endian whatever the machine.
template <typename T> T FromLittle(const T& Stored) {
    unsigned char Bytes[sizeof(T)];
    std::memcpy(Bytes, &Stored, sizeof(T));
    // Built from the last byte down: 44 AC 00 00 (hex) becomes 0xAC44, 44100.
    T Value = 0;
    for (std::size_t I = sizeof(T); I-- > 0;)
        Value = static_cast<T>(Value << 8 | Bytes[I]);
    return Value;
}

} // namespace

TMemoryStream::TMemoryStream(const void* Buffer, std::size_t Size)
    : FBytes(static_cast<const unsigned char*>(Buffer),
             static_cast<const unsigned char*>(Buffer) + Size) {}

std::size_t TMemoryStream::Read(void* Into, std::size_t Count) {
    // FAt never passes the end, so the subtraction cannot wrap.
    const std::size_t Taken = std::min(Count, FBytes.size() - FAt);
    // An empty vector's data() may be null, which memcpy must not be given.
    if (Taken)
        std::memcpy(Into, FBytes.data() + FAt, Taken);
    FAt += Taken;
    return Taken;
}

std::int64_t TMemoryStream::Remaining() const {
    return static_cast<std::int64_t>(FBytes.size() - FAt);
}

bool LoadWaveFromMemory(const void* Buffer, std::int32_t Size, WaveFormat& Format,
                        unsigned char*& Data, std::int32_t& DataSize) {
    // A negative Size would become a huge count in the cast below.
    if (!Buffer || Size < 0)
        return false;
    // The stream reads its own copy of the image.
    TMemoryStream Stream(Buffer, static_cast<std::size_t>(Size));
    return ReadWave(Stream, Format, Data, DataSize);
}

bool ReadWave(TByteStream& Stream, WaveFormat& Format, unsigned char*& Data,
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
    Fmt.ChunkSize = FromLittle(Fmt.ChunkSize);
    Fmt.FormatTag = FromLittle(Fmt.FormatTag);
    Fmt.Channels = FromLittle(Fmt.Channels);
    Fmt.SampleRate = FromLittle(Fmt.SampleRate);
    Fmt.ByteRate = FromLittle(Fmt.ByteRate);
    Fmt.BlockAlign = FromLittle(Fmt.BlockAlign);
    Fmt.BitsPerSample = FromLittle(Fmt.BitsPerSample);

    struct {
        char Tag[4];
        std::uint32_t Size;
    } DataHeader;
    if (!ReadExactly(Stream, &DataHeader, sizeof DataHeader) || !TagIs(DataHeader.Tag, "data"))
        return false;
    const std::uint32_t Size = FromLittle(DataHeader.Size);
    // DataSize is signed, so 2147483647 bytes is the most it can report.
    if (Size > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return false;

    // The outputs change only when the whole image has been read: a header
    // that promises more samples than the image holds is refused, before a
    // block of the promised size is asked for.
    if (const std::int64_t Left = Stream.Remaining(); Left >= 0 && Left < std::int64_t(Size))
        return false;
    // A Size of zero still gives a non-null pointer, so an empty data chunk succeeds.
    auto* Samples = new (std::nothrow) unsigned char[Size];
    if (!Samples)
        return false;
    // A negative Remaining skips the check above, so the read can still fall short here and the
    // block has to be freed.
    if (!ReadExactly(Stream, Samples, Size)) {
        delete[] Samples;
        return false;
    }
    Format = Fmt;
    DataSize = static_cast<std::int32_t>(Size);
    Data = Samples;
    return true;
}
