#include "FireScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>

// Each source row that shows is stretched to the target width once per
// frame; each target row is then one vertical blend of two stretched rows
// with a single weight, weighed by its alpha and written once. Values are
// 16-bit, in 1/128 of a level, so that every product is one rounding
// multiply of signed halves: the plain kernels copy that multiply exactly,
// and both kinds draw the same bits.

namespace {

// A texel coordinate split as linear filtering splits it: the lower texel,
// wrapped into the texture, and the next one's weight in 1/256.
struct TTap {
    std::int32_t Near, Far;
    std::int32_t Weight;
};

TTap Tap(double Coordinate, std::int32_t Size) {
    const double Texel = Coordinate * Size - 0.5;
    auto Near = static_cast<std::int32_t>(std::floor(Texel));
    auto Weight = static_cast<std::int32_t>(std::lround((Texel - Near) * 256));
    if (Weight == 256) {
        ++Near;
        Weight = 0;
    }
    const auto Wrap = [Size](std::int32_t I) { return (I % Size + Size) % Size; };
    return {Wrap(Near), Wrap(Near + 1), Weight};
}

// Pixels come in blocks of eight, 32 halves: unpacking a block's eight
// words to halves puts pixels 0, 1, 4, 5 in the first 16 and 2, 3, 6, 7
// in the second, and packing the two back gives 0 to 7 in order.
constexpr int BlockPixels = 8;
constexpr int BlockOffset[BlockPixels] = {0, 4, 16, 20, 8, 12, 24, 28};

inline std::int32_t SlotOffset(std::int32_t X) {
    return (X / BlockPixels) * 4 * BlockPixels + BlockOffset[X % BlockPixels];
}

// What vpmulhrsw does to one lane.
inline std::int16_t MulHrs(std::int32_t A, std::int32_t B) {
    return static_cast<std::int16_t>((A * B + 0x4000) >> 15);
}

// Alpha in 1/128 times colour in 1/128, over 2^15, is the weighed colour
// in 1/127.5; times 257 over 2^15 brings it to whole levels.
constexpr std::int16_t ToLevels = 257;

void StretchPlain(const std::uint32_t* Source, const std::int32_t* Column0,
                  const std::int32_t* Column1, const std::int16_t* Weight, std::int16_t* Out,
                  std::int32_t Width) {
    for (std::int32_t X = 0; X < Width; ++X) {
        const std::uint32_t C0 = Source[Column0[X]], C1 = Source[Column1[X]];
        std::int16_t* P = Out + SlotOffset(X);
        for (int C = 0; C < 4; ++C) {
            const std::int32_t V0 = (C0 >> (8 * C)) & 0xFF, V1 = (C1 >> (8 * C)) & 0xFF;
            P[C] = static_cast<std::int16_t>(
                (V0 << 7) +
                MulHrs(static_cast<std::int16_t>((V1 - V0) << 7), Weight[SlotOffset(X) + C]));
        }
    }
}

void BlendPlain(const std::int16_t* Lower, const std::int16_t* Upper, std::int16_t Weight,
                std::uint32_t* Target, std::int32_t Width) {
    for (std::int32_t X = 0; X < Width; ++X) {
        const std::int16_t* L = Lower + SlotOffset(X);
        const std::int16_t* U = Upper + SlotOffset(X);
        std::int16_t V[4];
        for (int C = 0; C < 4; ++C)
            V[C] = static_cast<std::int16_t>(
                L[C] + MulHrs(static_cast<std::int16_t>(U[C] - L[C]), Weight));
        std::uint32_t Pixel = 0xFF000000u;
        for (int C = 0; C < 3; ++C) {
            const std::int16_t Level = MulHrs(MulHrs(V[C], V[3]), ToLevels);
            Pixel |= static_cast<std::uint32_t>(std::clamp<std::int16_t>(Level, 0, 255)) << (8 * C);
        }
        Target[X] = Pixel;
    }
}

[[gnu::target("avx2")]] void StretchAvx2(const std::uint32_t* Source, const std::int32_t* Column0,
                                         const std::int32_t* Column1, const std::int16_t* Weight,
                                         std::int16_t* Out, std::int32_t PaddedWidth) {
    const __m256i Zero = _mm256_setzero_si256();
    const auto* Texels = reinterpret_cast<const int*>(Source);
    for (std::int32_t X = 0; X < PaddedWidth; X += BlockPixels) {
        const __m256i I0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Column0 + X));
        const __m256i I1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Column1 + X));
        const __m256i C0 = _mm256_i32gather_epi32(Texels, I0, 4);
        const __m256i C1 = _mm256_i32gather_epi32(Texels, I1, 4);
        const auto* W = reinterpret_cast<const __m256i*>(Weight + 4 * X);
        auto* P = reinterpret_cast<__m256i*>(Out + 4 * X);
        const __m256i Lo0 = _mm256_unpacklo_epi8(C0, Zero), Lo1 = _mm256_unpacklo_epi8(C1, Zero);
        const __m256i Hi0 = _mm256_unpackhi_epi8(C0, Zero), Hi1 = _mm256_unpackhi_epi8(C1, Zero);
        _mm256_storeu_si256(
            P,
            _mm256_add_epi16(_mm256_slli_epi16(Lo0, 7),
                             _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_sub_epi16(Lo1, Lo0), 7),
                                                 _mm256_loadu_si256(W))));
        _mm256_storeu_si256(
            P + 1,
            _mm256_add_epi16(_mm256_slli_epi16(Hi0, 7),
                             _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_sub_epi16(Hi1, Hi0), 7),
                                                 _mm256_loadu_si256(W + 1))));
    }
}

[[gnu::target("avx2")]] inline __m256i BlendBlock(const __m256i* L, const __m256i* U,
                                                  __m256i Weight) {
    // Alpha, the fourth half of each pixel, spread over all four.
    const __m256i Alpha = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,
                                           6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i Levels = _mm256_set1_epi16(ToLevels);
    __m256i V[2];
    for (int I = 0; I < 2; ++I) {
        const __m256i Low = _mm256_loadu_si256(L + I);
        const __m256i Mixed = _mm256_add_epi16(
            Low, _mm256_mulhrs_epi16(_mm256_sub_epi16(_mm256_loadu_si256(U + I), Low), Weight));
        V[I] = _mm256_mulhrs_epi16(_mm256_mulhrs_epi16(Mixed, _mm256_shuffle_epi8(Mixed, Alpha)),
                                   Levels);
    }
    return _mm256_or_si256(_mm256_packus_epi16(V[0], V[1]), _mm256_set1_epi32(-16777216));
}

[[gnu::target("avx2")]] void BlendAvx2(const std::int16_t* Lower, const std::int16_t* Upper,
                                       std::int16_t Weight, std::uint32_t* Target,
                                       std::int32_t Width, bool Stream) {
    const __m256i W = _mm256_set1_epi16(Weight);
    const auto* L = reinterpret_cast<const __m256i*>(Lower);
    const auto* U = reinterpret_cast<const __m256i*>(Upper);
    const std::int32_t Whole = Width / BlockPixels;
    auto* Out = reinterpret_cast<__m256i*>(Target);
    // Written past the caches where whole aligned blocks allow it: the
    // frame is read next by the window system, not by us.
    if (Stream && (reinterpret_cast<std::uintptr_t>(Target) & 31) == 0)
        for (std::int32_t B = 0; B < Whole; ++B)
            _mm256_stream_si256(Out + B, BlendBlock(L + 2 * B, U + 2 * B, W));
    else
        for (std::int32_t B = 0; B < Whole; ++B)
            _mm256_storeu_si256(Out + B, BlendBlock(L + 2 * B, U + 2 * B, W));
    if (const std::int32_t Rest = Width - Whole * BlockPixels) {
        alignas(32) std::uint32_t Last[BlockPixels];
        _mm256_store_si256(reinterpret_cast<__m256i*>(Last),
                           BlendBlock(L + 2 * Whole, U + 2 * Whole, W));
        std::memcpy(Target + Whole * BlockPixels, Last, sizeof(std::uint32_t) * std::size_t(Rest));
    }
}

[[gnu::target("avx2")]] void StreamDone() {
    _mm_sfence();
}

// Frames larger than this go past the caches.
constexpr std::size_t StreamBytes = 4u << 20;

} // namespace

TFireScaler::TFireScaler(std::int32_t SourceWidth, std::int32_t SourceHeight, float TopT)
    : FSourceWidth(SourceWidth), FSourceHeight(SourceHeight), FTopT(TopT),
      FVectorised(__builtin_cpu_supports("avx2")) {}

void TFireScaler::SetVectorised(bool Value) {
    FVectorised = Value && __builtin_cpu_supports("avx2");
}

void TFireScaler::Resize(std::int32_t Width, std::int32_t Height) {
    Width = std::max(Width, 0);
    Height = std::max(Height, 0);
    if (Width == FWidth && Height == FHeight)
        return;
    FWidth = Width;
    FHeight = Height;
    FPaddedWidth = (Width + BlockPixels - 1) / BlockPixels * BlockPixels;
    const auto W = static_cast<std::size_t>(FPaddedWidth), H = static_cast<std::size_t>(Height);
    // The padding samples texel 0 with no weight: read, never shown.
    FColumn0.assign(W, 0);
    FColumn1.assign(W, 0);
    FColumnWeight.assign(4 * W, 0);
    for (std::int32_t X = 0; X < Width; ++X) {
        const TTap T = Tap((X + 0.5) / Width, FSourceWidth);
        FColumn0[std::size_t(X)] = T.Near;
        FColumn1[std::size_t(X)] = T.Far;
        std::fill_n(FColumnWeight.begin() + SlotOffset(X), 4,
                    static_cast<std::int16_t>(T.Weight << 7));
    }
    FRow0.resize(H);
    FRow1.resize(H);
    FRowWeight.resize(H);
    std::vector<bool> Read(static_cast<std::size_t>(FSourceHeight));
    for (std::int32_t Y = 0; Y < Height; ++Y) {
        // Row 0 is the top of the target, where t reaches TopT.
        const TTap T = Tap(double(FTopT) * (Height - 1 - Y + 0.5) / Height, FSourceHeight);
        FRow0[std::size_t(Y)] = T.Near;
        FRow1[std::size_t(Y)] = T.Far;
        FRowWeight[std::size_t(Y)] = static_cast<std::uint16_t>(T.Weight);
        Read[std::size_t(T.Near)] = true;
        if (T.Weight)
            Read[std::size_t(T.Far)] = true;
    }
    FRowsRead.clear();
    for (std::int32_t V = 0; V < FSourceHeight; ++V)
        if (Read[std::size_t(V)])
            FRowsRead.push_back(V);
    for (auto& Slot : FSlots)
        Slot.assign(4 * W, 0);
    FSlotRow[0] = FSlotRow[1] = -1;
}

std::int16_t* TFireScaler::Stretched(std::int32_t Row) {
    for (int S = 0; S < 2; ++S)
        if (FSlotRow[S] == Row)
            return FSlots[S].data();
    return nullptr;
}

std::int16_t* TFireScaler::Stretch(int Slot, std::int32_t Row, const std::uint32_t* Source) {
    const std::uint32_t* In = Source + std::ptrdiff_t(Row) * FSourceWidth;
    std::int16_t* Out = FSlots[Slot].data();
    if (FVectorised)
        StretchAvx2(In, FColumn0.data(), FColumn1.data(), FColumnWeight.data(), Out, FPaddedWidth);
    else
        StretchPlain(In, FColumn0.data(), FColumn1.data(), FColumnWeight.data(), Out, FWidth);
    FSlotRow[Slot] = Row;
    return Out;
}

void TFireScaler::Scale(const std::uint32_t* Source, std::uint32_t* Target, std::ptrdiff_t Stride) {
    // The source changes between frames: nothing stretched survives one.
    FSlotRow[0] = FSlotRow[1] = -1;
    const bool Stream =
        std::size_t(FWidth) * std::size_t(FHeight) * sizeof(std::uint32_t) > StreamBytes;
    for (std::int32_t Y = 0; Y < FHeight; ++Y) {
        const std::int32_t Near = FRow0[std::size_t(Y)], Far = FRow1[std::size_t(Y)];
        const std::uint16_t Weight = FRowWeight[std::size_t(Y)];
        std::int16_t* Lower = Stretched(Near);
        // The upper row matters only with a weight; otherwise it repeats
        // the lower one and costs nothing.
        std::int16_t* Upper = Weight ? Stretched(Far) : Lower;
        if (!Lower)
            Lower = Stretch(Upper == FSlots[0].data() ? 1 : 0, Near, Source);
        if (!Upper)
            Upper = Weight ? Stretch(Lower == FSlots[0].data() ? 1 : 0, Far, Source) : Lower;
        const auto W = static_cast<std::int16_t>(Weight << 7);
        std::uint32_t* Row = Target + Y * Stride;
        if (FVectorised)
            BlendAvx2(Lower, Upper, W, Row, FWidth, Stream);
        else
            BlendPlain(Lower, Upper, W, Row, FWidth);
    }
    if (FVectorised && Stream)
        StreamDone();
}
