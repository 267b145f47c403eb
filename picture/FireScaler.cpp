#include "FireScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>

// Each source row that shows is stretched to the target width once per
// frame; each target row is then one vertical blend of two stretched rows
// with a single weight, weighed by its alpha and written once. Values are
// 16-bit, so that every product is one rounding multiply of signed halves.

namespace {

// A texel coordinate split as linear filtering splits it: the lower texel,
// wrapped into the texture, and the next one's weight in 1/256.
struct TTap {
    std::int32_t Near, Far;
    std::int32_t Weight;
    // Near before wrapping: -1 to 256.
    std::int32_t Unwrapped;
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
    return {Wrap(Near), Wrap(Near + 1), Weight, Near};
}

// Pixels come in blocks of eight, 32 halves: unpacking a block's eight
// words to halves puts pixels 0, 1, 4, 5 in the first 16 and 2, 3, 6, 7
// in the second, and packing the two back gives 0 to 7 in order.
constexpr int BlockPixels = 8;
// A cache line of target pixels, and of a stretched row's blocks: areas
// are drawn in whole lines, so that lines that start aligned stay so.
constexpr int LinePixels = 16;
constexpr int BlockOffset[BlockPixels] = {0, 4, 16, 20, 8, 12, 24, 28};

inline std::int32_t SlotOffset(std::int32_t X) {
    return (X / BlockPixels) * 4 * BlockPixels + BlockOffset[X % BlockPixels];
}

// Stretched rows hold each channel at Scale / 256 times its level: about
// 11.34, the square root of 2^15 / 255. Colour times alpha, over 2^15, is
// then the weighed colour in whole levels, one multiply for what would
// otherwise take two; the rows stay exact to a twentieth of a level.
constexpr std::int16_t Scale = 2902;

// Without AVX2: the same sampling with planes of blue, green, red and
// alpha at 256 times the 8-bit values, which the compiler vectorises for
// whatever the processor has. Within the same two levels of exact
// filtering, not bit for bit the AVX2 kernels' picture.

// A BGRA word spread over four 16-bit lanes, so one multiply weighs all
// four channels at once without carries between them.
inline std::uint64_t Spread(std::uint32_t C) {
    return (C & 0xFFull) | (C & 0xFF00ull) << 8 | (C & 0xFF0000ull) << 16 |
           (C & 0xFF000000ull) << 24;
}

inline std::uint16_t MulHigh(std::uint16_t A, std::uint16_t B) {
    return static_cast<std::uint16_t>((std::uint32_t(A) * B) >> 16);
}

void StretchPlain(const std::uint32_t* Source, std::int32_t SourceWidth, std::uint64_t* Spreads,
                  const std::int32_t* Column0, const std::int32_t* Column1,
                  const std::uint16_t* Weight, std::uint16_t* Out, std::int32_t Width) {
    for (std::int32_t U = 0; U < SourceWidth; ++U)
        Spreads[U] = Spread(Source[U]);
    std::uint16_t* B = Out;
    std::uint16_t* G = B + Width;
    std::uint16_t* R = G + Width;
    std::uint16_t* A = R + Width;
    for (std::int32_t X = 0; X < Width; ++X) {
        const std::uint64_t Far = Weight[X];
        const std::uint64_t P = Spreads[Column0[X]] * (256 - Far) + Spreads[Column1[X]] * Far;
        B[X] = static_cast<std::uint16_t>(P);
        G[X] = static_cast<std::uint16_t>(P >> 16);
        R[X] = static_cast<std::uint16_t>(P >> 32);
        A[X] = static_cast<std::uint16_t>(P >> 48);
    }
}

[[gnu::target_clones("avx2", "default")]] void
BlendPlain(const std::uint16_t* __restrict Lower, const std::uint16_t* __restrict Upper,
           std::uint16_t LowerWeight, std::uint16_t UpperWeight, std::uint32_t* __restrict Target,
           std::int32_t Width, std::int32_t Plane) {
    const std::uint16_t* B0 = Lower;
    const std::uint16_t* G0 = Lower + Plane;
    const std::uint16_t* R0 = Lower + 2 * Plane;
    const std::uint16_t* A0 = Lower + 3 * Plane;
    const std::uint16_t* B1 = Upper;
    const std::uint16_t* G1 = Upper + Plane;
    const std::uint16_t* R1 = Upper + 2 * Plane;
    const std::uint16_t* A1 = Upper + 3 * Plane;
    for (std::int32_t X = 0; X < Width; ++X) {
        const auto Mix = [&](const std::uint16_t* P0, const std::uint16_t* P1) {
            return static_cast<std::uint16_t>(MulHigh(P0[X], LowerWeight) +
                                              MulHigh(P1[X], UpperWeight));
        };
        const std::uint16_t A = Mix(A0, A1);
        // Channel times alpha, then divided by 255 with rounding.
        const auto Weigh = [A](std::uint16_t C) {
            const std::uint16_t Q = static_cast<std::uint16_t>(MulHigh(C, A) + 128);
            return static_cast<std::uint32_t>((Q + (Q >> 8)) >> 8);
        };
        Target[X] =
            0xFF000000u | Weigh(Mix(R0, R1)) << 16 | Weigh(Mix(G0, G1)) << 8 | Weigh(Mix(B0, B1));
    }
}

// Four pixels' channels between their left texels T0 and right ones T1,
// filtered in 1/128 of a level and then brought to the stretched rows'
// scale.
[[gnu::target("avx2")]] inline __m256i WeighHalf(__m256i T0, __m256i T1, __m256i Weight) {
    const __m256i Fine = _mm256_add_epi16(
        _mm256_slli_epi16(T0, 7),
        _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_sub_epi16(T1, T0), 7), Weight));
    return _mm256_mulhrs_epi16(Fine, _mm256_set1_epi16(Scale));
}

// Eight pixels between their left texels C0 and right ones C1, stored as
// the blend kernels unpack them.
[[gnu::target("avx2")]] inline void WeighTexels(__m256i C0, __m256i C1, const std::int16_t* Weight,
                                                std::int16_t* Out) {
    const __m256i Zero = _mm256_setzero_si256();
    const auto* W = reinterpret_cast<const __m256i*>(Weight);
    auto* P = reinterpret_cast<__m256i*>(Out);
    _mm256_storeu_si256(P, WeighHalf(_mm256_unpacklo_epi8(C0, Zero), _mm256_unpacklo_epi8(C1, Zero),
                                     _mm256_loadu_si256(W)));
    _mm256_storeu_si256(P + 1,
                        WeighHalf(_mm256_unpackhi_epi8(C0, Zero), _mm256_unpackhi_epi8(C1, Zero),
                                  _mm256_loadu_si256(W + 1)));
}

[[gnu::target("avx2")]] void StretchAvx2(const std::uint32_t* Source, const std::int32_t* Column0,
                                         const std::int32_t* Column1, const std::int16_t* Weight,
                                         std::int16_t* Out, std::int32_t PaddedWidth) {
    const auto* Texels = reinterpret_cast<const int*>(Source);
    for (std::int32_t X = 0; X < PaddedWidth; X += BlockPixels) {
        const __m256i I0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Column0 + X));
        const __m256i I1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Column1 + X));
        const __m256i C0 = _mm256_i32gather_epi32(Texels, I0, 4);
        const __m256i C1 = _mm256_i32gather_epi32(Texels, I1, 4);
        WeighTexels(C0, C1, Weight + 4 * X, Out + 4 * X);
    }
}

// Where the target is at least about a third wider than the source, a
// block's eight pixels sample at most seven neighbouring texels: one load
// from the source row, extended at both ends by its wrapped texels, and
// two permutes take the place of two gathers.
[[gnu::target("avx2")]] void StretchNear(const std::uint32_t* Extended, const std::int32_t* Base,
                                         const std::int32_t* Offset, const std::int16_t* Weight,
                                         std::int16_t* Out, std::int32_t PaddedWidth) {
    const __m256i One = _mm256_set1_epi32(1);
    for (std::int32_t X = 0; X < PaddedWidth; X += BlockPixels) {
        const __m256i Texels =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Extended + Base[X / BlockPixels]));
        const __m256i I0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Offset + X));
        const __m256i C0 = _mm256_permutevar8x32_epi32(Texels, I0);
        const __m256i C1 = _mm256_permutevar8x32_epi32(Texels, _mm256_add_epi32(I0, One));
        WeighTexels(C0, C1, Weight + 4 * X, Out + 4 * X);
    }
}

[[gnu::target("avx2")]] inline __m256i BlendBlock(const __m256i* L, const __m256i* U,
                                                  __m256i Weight) {
    // Alpha, the fourth half of each pixel, spread over all four.
    const __m256i Alpha = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,
                                           6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    __m256i V[2];
    for (int I = 0; I < 2; ++I) {
        const __m256i Low = _mm256_loadu_si256(L + I);
        const __m256i Mixed = _mm256_add_epi16(
            Low, _mm256_mulhrs_epi16(_mm256_sub_epi16(_mm256_loadu_si256(U + I), Low), Weight));
        V[I] = _mm256_mulhrs_epi16(Mixed, _mm256_shuffle_epi8(Mixed, Alpha));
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

// The same blend sixteen pixels at a time: two blocks in one go, their
// pixels packed in the order 0, 1, 8, 9, 4, 5, 12, 13, 2, 3, ... and put
// back in order by one permute. Bit for bit what BlendAvx2 draws.
[[gnu::target("avx512f,avx512bw")]] inline __m512i BlendLine(const __m512i* L, const __m512i* U,
                                                             __m512i Weight) {
    // As BlendBlock's, in each quarter: bytes 6, 7 four times, then 14, 15.
    const __m512i Alpha = _mm512_set4_epi32(0x0F0E0F0E, 0x0F0E0F0E, 0x07060706, 0x07060706);
    __m512i V[2];
    for (int I = 0; I < 2; ++I) {
        const __m512i Low = _mm512_load_si512(L + I);
        const __m512i Mixed = _mm512_add_epi16(
            Low, _mm512_mulhrs_epi16(_mm512_sub_epi16(_mm512_load_si512(U + I), Low), Weight));
        V[I] = _mm512_mulhrs_epi16(Mixed, _mm512_shuffle_epi8(Mixed, Alpha));
    }
    const __m512i Order = _mm512_setr_epi64(0, 4, 2, 6, 1, 5, 3, 7);
    // The masked form: GCC 12 warns of the plain one's undefined operand.
    return _mm512_or_si512(
        _mm512_maskz_permutexvar_epi64(0xFF, Order, _mm512_packus_epi16(V[0], V[1])),
        _mm512_set1_epi32(-16777216));
}

[[gnu::target("avx512f,avx512bw")]] void BlendAvx512(const std::int16_t* Lower,
                                                     const std::int16_t* Upper, std::int16_t Weight,
                                                     std::uint32_t* Target, std::int32_t Width,
                                                     bool Stream) {
    const __m512i W = _mm512_set1_epi16(Weight);
    // Stretched rows start on a cache line and so does every line here.
    const auto* L = reinterpret_cast<const __m512i*>(Lower);
    const auto* U = reinterpret_cast<const __m512i*>(Upper);
    const std::int32_t Whole = Width / LinePixels;
    auto* Out = reinterpret_cast<__m512i*>(Target);
    if (Stream && (reinterpret_cast<std::uintptr_t>(Target) & 63) == 0)
        for (std::int32_t B = 0; B < Whole; ++B)
            _mm512_stream_si512(Out + B, BlendLine(L + 2 * B, U + 2 * B, W));
    else
        for (std::int32_t B = 0; B < Whole; ++B)
            _mm512_storeu_si512(Out + B, BlendLine(L + 2 * B, U + 2 * B, W));
    if (const std::int32_t Done = Whole * LinePixels; Done < Width)
        BlendAvx2(Lower + 4 * Done, Upper + 4 * Done, Weight, Target + Done, Width - Done, false);
}

[[gnu::target("avx2")]] void StreamDone() {
    _mm_sfence();
}

// Frames larger than this go past the caches.
constexpr std::size_t StreamBytes = 4u << 20;
// Two stretched rows of this many pixels take 16 KiB.
constexpr std::int32_t ChunkPixels = 1024;

} // namespace

TFireScaler::TFireScaler(std::int32_t SourceWidth, std::int32_t SourceHeight, float TopT)
    : FSourceWidth(SourceWidth), FSourceHeight(SourceHeight), FTopT(TopT),
      FKernels(Available(TKernels::Avx512)),
      // Up to texel 256 unwrapped, its right neighbour, and a block's load.
      FExtendedRow(std::size_t(SourceWidth) + 3 + BlockPixels, 0),
      FShownSource(std::size_t(SourceWidth) * std::size_t(SourceHeight), 0) {}

TFireScaler::TKernels TFireScaler::Available(TKernels Widest) {
    if (Widest == TKernels::Avx512 && __builtin_cpu_supports("avx512f") &&
        __builtin_cpu_supports("avx512bw"))
        return TKernels::Avx512;
    if (Widest != TKernels::Plain && __builtin_cpu_supports("avx2"))
        return TKernels::Avx2;
    return TKernels::Plain;
}

void TFireScaler::SetKernels(TKernels Widest) {
    const TKernels Value = Available(Widest);
    if (Value == FKernels)
        return;
    FKernels = Value;
    // The plain kind lays its rows out differently.
    const std::int32_t Width = FWidth, Height = FHeight;
    FWidth = FHeight = 0;
    Resize(Width, Height);
}

void TFireScaler::Resize(std::int32_t Width, std::int32_t Height) {
    Width = std::max(Width, 0);
    Height = std::max(Height, 0);
    if (Width == FWidth && Height == FHeight)
        return;
    FWidth = Width;
    FHeight = Height;
    FPaddedWidth = (Width + LinePixels - 1) / LinePixels * LinePixels;
    const auto W = static_cast<std::size_t>(FPaddedWidth), H = static_cast<std::size_t>(Height);
    // The padding samples texel 0 with no weight: read, never shown.
    FColumn0.assign(W, 0);
    FColumn1.assign(W, 0);
    FColumnWeight.assign(Vectorised() ? 4 * W : 0, 0);
    FPlainWeight.assign(Vectorised() ? 0 : W, 0);
    FSourceRow.resize(Vectorised() ? 0 : std::size_t(FSourceWidth));
    FBlockBase.assign(Vectorised() ? W / BlockPixels : 0, 0);
    FBlockOffset.assign(Vectorised() ? W : 0, 0);
    FNearBlocks = Vectorised();
    for (std::int32_t X = 0; X < Width; ++X) {
        const TTap T = Tap((X + 0.5) / Width, FSourceWidth);
        FColumn0[std::size_t(X)] = T.Near;
        FColumn1[std::size_t(X)] = T.Far;
        if (Vectorised()) {
            // Texel I of the source row is I + 1 of the extended one.
            std::int32_t& Base = FBlockBase[std::size_t(X / BlockPixels)];
            if (X % BlockPixels == 0)
                Base = T.Unwrapped + 1;
            const std::int32_t Offset = T.Unwrapped + 1 - Base;
            FBlockOffset[std::size_t(X)] = Offset;
            FNearBlocks = FNearBlocks && Offset + 1 < BlockPixels;
        }
        if (Vectorised())
            std::fill_n(FColumnWeight.begin() + SlotOffset(X), 4,
                        static_cast<std::int16_t>(T.Weight << 7));
        else
            FPlainWeight[std::size_t(X)] = static_cast<std::uint16_t>(T.Weight);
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
    FShownKnown = false;
    FFoundArea = {};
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

std::int16_t* TFireScaler::Stretch(int Slot, std::int32_t Row, const std::uint32_t* Source,
                                   std::int32_t From, std::int32_t To) {
    const std::uint32_t* In = Source + std::ptrdiff_t(Row) * FSourceWidth;
    std::int16_t* Out = FSlots[Slot].data();
    const std::int16_t* Weight = FColumnWeight.data() + 4 * From;
    if (Vectorised() && FNearBlocks) {
        std::uint32_t* Extended = FExtendedRow.data();
        Extended[0] = In[FSourceWidth - 1];
        std::memcpy(Extended + 1, In, sizeof(std::uint32_t) * std::size_t(FSourceWidth));
        Extended[FSourceWidth + 1] = In[0];
        Extended[FSourceWidth + 2] = In[FSourceWidth > 1 ? 1 : 0];
        StretchNear(Extended, FBlockBase.data() + From / BlockPixels, FBlockOffset.data() + From,
                    Weight, Out + 4 * From, To - From);
    } else if (Vectorised()) {
        StretchAvx2(In, FColumn0.data() + From, FColumn1.data() + From, Weight, Out + 4 * From,
                    To - From);
    } else {
        // Signed and unsigned halves may share storage. All columns: the
        // planes are not laid out in blocks.
        StretchPlain(In, FSourceWidth, FSourceRow.data(), FColumn0.data(), FColumn1.data(),
                     FPlainWeight.data(), reinterpret_cast<std::uint16_t*>(Out), FWidth);
    }
    FSlotRow[Slot] = Row;
    return Out;
}

void TFireScaler::Forget() {
    FShownKnown = false;
}

TFireScaler::TArea TFireScaler::Changed(const std::uint32_t* Source) {
    FFoundRow0 = FSourceHeight;
    FFoundRow1 = -1;
    if (FRowsRead.empty())
        return FFoundArea = {};
    if (!FShownKnown) {
        FFoundRow0 = 0;
        FFoundRow1 = FSourceHeight - 1;
        return FFoundArea = {0, 0, FWidth, FHeight};
    }
    // The texels that differ from what the target shows, as one box.
    std::int32_t U0 = FSourceWidth, U1 = -1;
    const std::size_t RowBytes = sizeof(std::uint32_t) * std::size_t(FSourceWidth);
    for (const std::int32_t V : FRowsRead) {
        const std::uint32_t* Row = Source + std::ptrdiff_t(V) * FSourceWidth;
        const std::uint32_t* Shown = FShownSource.data() + std::ptrdiff_t(V) * FSourceWidth;
        if (std::memcmp(Row, Shown, RowBytes) == 0)
            continue;
        std::int32_t L = 0, R = FSourceWidth - 1;
        while (Row[L] == Shown[L])
            ++L;
        while (Row[R] == Shown[R])
            --R;
        U0 = std::min(U0, L);
        U1 = std::max(U1, R);
        FFoundRow0 = std::min(FFoundRow0, V);
        FFoundRow1 = V;
    }
    if (U1 < 0)
        return FFoundArea = {};
    // Every target pixel that samples one of them; wrapped columns and rows
    // sample both edges of the source.
    const auto Samples = [](std::int32_t Near, std::int32_t Far, std::int32_t Low,
                            std::int32_t High) {
        return (Near >= Low && Near <= High) || (Far >= Low && Far <= High);
    };
    TArea Area{FWidth, FHeight, 0, 0};
    for (std::int32_t X = 0; X < FWidth; ++X)
        if (Samples(FColumn0[std::size_t(X)], FColumn1[std::size_t(X)], U0, U1)) {
            Area.Left = std::min(Area.Left, X);
            Area.Right = X + 1;
        }
    for (std::int32_t Y = 0; Y < FHeight; ++Y) {
        const std::size_t I = std::size_t(Y);
        if (Samples(FRow0[I], FRowWeight[I] ? FRow1[I] : FRow0[I], FFoundRow0, FFoundRow1)) {
            Area.Top = std::min(Area.Top, Y);
            Area.Bottom = Y + 1;
        }
    }
    if (Area.Empty())
        Area = {};
    return FFoundArea = Area;
}

void TFireScaler::Scale(const std::uint32_t* Source, std::uint32_t* Target, std::ptrdiff_t Stride) {
    Changed(Source);
    Scale(Source, Target, Stride, {0, 0, FWidth, FHeight});
}

void TFireScaler::Scale(const std::uint32_t* Source, std::uint32_t* Target, std::ptrdiff_t Stride,
                        TArea Area) {
    Area.Left = std::max(Area.Left, 0);
    Area.Top = std::max(Area.Top, 0);
    Area.Right = std::min(Area.Right, FWidth);
    Area.Bottom = std::min(Area.Bottom, FHeight);
    // What the target shows is known only where all that changed is redrawn.
    if (Area.Holds(FFoundArea)) {
        // Rows outside those Changed found already match.
        for (const std::int32_t V : FRowsRead)
            if (V >= FFoundRow0 && V <= FFoundRow1)
                std::memcpy(FShownSource.data() + std::ptrdiff_t(V) * FSourceWidth,
                            Source + std::ptrdiff_t(V) * FSourceWidth,
                            sizeof(std::uint32_t) * std::size_t(FSourceWidth));
        FShownKnown = true;
    } else {
        Forget();
    }
    if (Area.Empty())
        return;
    // Whole lines, which keeps aligned rows aligned.
    const std::int32_t From = Area.Left / LinePixels * LinePixels;
    const std::int32_t To =
        std::min((Area.Right + LinePixels - 1) / LinePixels * LinePixels, FPaddedWidth);
    const bool Stream = std::size_t(std::min(To, FWidth) - From) *
                            std::size_t(Area.Bottom - Area.Top) * sizeof(std::uint32_t) >
                        StreamBytes;
    // In columns narrow enough that the two stretched rows a target row
    // blends stay in the first-level cache while it is written. The plain
    // kernels stretch whole rows, so they take the area in one go.
    const std::int32_t Columns = Vectorised() ? (To - From + ChunkPixels - 1) / ChunkPixels : 1;
    // Even widths in whole lines; the last edge falls on To.
    const auto Edge = [&](std::int32_t C) {
        return From + (To - From) / LinePixels * C / Columns * LinePixels;
    };
    for (std::int32_t C = 0; C < Columns; ++C)
        Blend(Source, Target, Stride, Area.Top, Area.Bottom, Edge(C), Edge(C + 1), Stream);
    if (Vectorised() && Stream)
        StreamDone();
}

void TFireScaler::Blend(const std::uint32_t* Source, std::uint32_t* Target, std::ptrdiff_t Stride,
                        std::int32_t Top, std::int32_t Bottom, std::int32_t From, std::int32_t To,
                        bool Stream) {
    const std::int32_t Count = std::min(To, FWidth) - From;
    // Stretched rows hold the columns of one call, of one source.
    FSlotRow[0] = FSlotRow[1] = -1;
    for (std::int32_t Y = Top; Y < Bottom; ++Y) {
        const std::int32_t Near = FRow0[std::size_t(Y)], Far = FRow1[std::size_t(Y)];
        const std::uint16_t Weight = FRowWeight[std::size_t(Y)];
        std::int16_t* Lower = Stretched(Near);
        // The upper row matters only with a weight; otherwise it repeats
        // the lower one and costs nothing.
        std::int16_t* Upper = Weight ? Stretched(Far) : Lower;
        if (!Lower)
            Lower = Stretch(Upper == FSlots[0].data() ? 1 : 0, Near, Source, From, To);
        if (!Upper)
            Upper =
                Weight ? Stretch(Lower == FSlots[0].data() ? 1 : 0, Far, Source, From, To) : Lower;
        std::uint32_t* Row = Target + Y * Stride + From;
        const auto VectorWeight = static_cast<std::int16_t>(Weight << 7);
        if (FKernels == TKernels::Avx512) {
            BlendAvx512(Lower + 4 * From, Upper + 4 * From, VectorWeight, Row, Count, Stream);
        } else if (FKernels == TKernels::Avx2) {
            BlendAvx2(Lower + 4 * From, Upper + 4 * From, VectorWeight, Row, Count, Stream);
        } else {
            // In 1/65536, where 65536 itself does not fit: one part in 65536
            // of the lower row is lost when the upper has no weight at all.
            const auto UpperWeight = static_cast<std::uint16_t>(Weight << 8);
            const auto LowerWeight =
                static_cast<std::uint16_t>(std::min(65536 - (Weight << 8), 65535));
            BlendPlain(reinterpret_cast<const std::uint16_t*>(Lower) + From,
                       reinterpret_cast<const std::uint16_t*>(Upper) + From, LowerWeight,
                       UpperWeight, Row, Count, FWidth);
        }
    }
}
