#pragma once

// Reading the built-in RIFF/WAVE image: the canonical 44-byte header only.

#include <cstddef>
#include <cstdint>
#include <vector>

// The fmt chunk of a RIFF/WAVE image, header included, exactly as stored.
#pragma pack(push, 1)
struct WaveFormat {
    char ChunkID[4];
    std::uint32_t ChunkSize;
    std::uint16_t FormatTag;
    std::uint16_t Channels;
    std::uint32_t SampleRate;
    std::uint32_t ByteRate;
    std::uint16_t BlockAlign;
    std::uint16_t BitsPerSample;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 24);

// What the reader needs of a stream: bytes copied out from where it stands.
class TByteStream {
public:
    virtual ~TByteStream() = default;
    // Copies up to Count bytes into Into and moves on; returns how many it copied.
    virtual std::size_t Read(void* Into, std::size_t Count) = 0;
    // The bytes still to come, or -1 where the stream cannot tell, as a pipe cannot.
    virtual std::int64_t Remaining() const { return -1; }
};

// A stream over its own copy of a block of memory.
class TMemoryStream : public TByteStream {
public:
    TMemoryStream(const void* Buffer, std::size_t Size);
    std::size_t Read(void* Into, std::size_t Count) override;
    std::int64_t Remaining() const override;

private:
    std::vector<unsigned char> FBytes;
    std::size_t FAt = 0;
};

// On success Data is a block of DataSize bytes from new[], the caller's to delete[]. On failure
// the outputs are left as they were.
bool LoadWaveFromMemory(const void* Buffer, std::int32_t Size, WaveFormat& Format,
                        unsigned char*& Data, std::int32_t& DataSize);
bool ReadWave(TByteStream& Stream, WaveFormat& Format, unsigned char*& Data,
              std::int32_t& DataSize);
