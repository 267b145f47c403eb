// Arbitrary bytes through the reader of the built-in sound image.
#include "WaveReader.h"

#include <QtEndian>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// A broken promise is a finding: abort, so that libFuzzer keeps the input.
void Require(bool Holds, const char* What) {
    if (!Holds) {
        std::fprintf(stderr, "fuzz_wave: %s\n", What);
        std::abort();
    }
}

constexpr std::size_t HeaderSize = 44;
constexpr unsigned char FormatMarker = 0xA5;
constexpr std::int32_t SizeMarker = -7;
constexpr std::uint32_t LargeClaim = 1 << 20;
unsigned char DataMarker;

void Check(const std::uint8_t* Bytes, std::size_t Size) {
    WaveFormat Format;
    std::memset(&Format, FormatMarker, sizeof Format);
    unsigned char* Data = &DataMarker;
    std::int32_t DataSize = SizeMarker;
    const bool Ok =
        LoadWaveFromMemory(Bytes, static_cast<std::int32_t>(Size), Format, Data, DataSize);
    if (!Ok) {
        WaveFormat Fresh;
        std::memset(&Fresh, FormatMarker, sizeof Fresh);
        Require(std::memcmp(&Fresh, &Format, sizeof Fresh) == 0, "refused, but Format changed");
        Require(Data == &DataMarker, "refused, but Data changed");
        Require(DataSize == SizeMarker, "refused, but DataSize changed");
        return;
    }

    Require(Size >= HeaderSize, "accepted an image shorter than its header");
    Require(DataSize >= 0, "negative DataSize");
    Require(static_cast<std::size_t>(DataSize) <= Size - HeaderSize,
            "DataSize beyond the end of the image");
    Require(Data != nullptr && Data != &DataMarker, "accepted without samples");
    Require(std::memcmp(Data, Bytes + HeaderSize, static_cast<std::size_t>(DataSize)) == 0,
            "samples differ from the image's bytes after the header");
    Require(std::memcmp(Bytes, "RIFF", 4) == 0 && std::memcmp(Bytes + 8, "WAVE", 4) == 0 &&
                std::memcmp(Bytes + 12, "fmt ", 4) == 0 && std::memcmp(Bytes + 36, "data", 4) == 0,
            "accepted an image without the canonical tags");
    Require(qFromLittleEndian<std::uint32_t>(Bytes + 40) == static_cast<std::uint32_t>(DataSize),
            "DataSize differs from the data chunk's size");
    // The fmt chunk is kept as stored, in host order.
    Require(std::memcmp(Format.ChunkID, Bytes + 12, 4) == 0 &&
                Format.ChunkSize == qFromLittleEndian<std::uint32_t>(Bytes + 16) &&
                Format.FormatTag == qFromLittleEndian<std::uint16_t>(Bytes + 20) &&
                Format.Channels == qFromLittleEndian<std::uint16_t>(Bytes + 22) &&
                Format.SampleRate == qFromLittleEndian<std::uint32_t>(Bytes + 24) &&
                Format.ByteRate == qFromLittleEndian<std::uint32_t>(Bytes + 28) &&
                Format.BlockAlign == qFromLittleEndian<std::uint16_t>(Bytes + 32) &&
                Format.BitsPerSample == qFromLittleEndian<std::uint16_t>(Bytes + 34),
            "Format differs from the image's fmt chunk");
    delete[] Data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Bytes, std::size_t Size) {
    if (Size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return 0;
    // A data chunk that claims more than the image holds is refused only
    // after the reader has allocated the claim, and under ASan a claim of
    // hundreds of MiB costs seconds. Such claims are cut to one byte more
    // than the image holds: the same refusal, at fuzzing speed. Claims past
    // the int32 range are refused before any allocation and stay as they are.
    if (Size >= HeaderSize) {
        const std::uint32_t Claim = qFromLittleEndian<std::uint32_t>(Bytes + 40);
        const std::size_t Held = Size - HeaderSize;
        if (Claim > LargeClaim && Claim > Held &&
            Claim <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
            std::vector<std::uint8_t> Image(Bytes, Bytes + Size);
            qToLittleEndian(static_cast<std::uint32_t>(Held + 1), Image.data() + 40);
            Check(Image.data(), Image.size());
            return 0;
        }
    }
    Check(Bytes, Size);
    if (Size == 0)
        Check(nullptr, 0);
    return 0;
}
