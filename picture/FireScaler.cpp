#include "FireScaler.h"

#include <algorithm>
#include <cmath>

namespace {

// A texel coordinate split as linear filtering splits it: the lower texel,
// wrapped into the texture, and the next one's weight in 1/256.
struct TTap {
    std::int32_t Near, Far;
    std::uint16_t Weight;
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
    return {Wrap(Near), Wrap(Near + 1), static_cast<std::uint16_t>(Weight)};
}

// A BGRA word spread over four 16-bit lanes, so one multiply weighs all
// four channels at once without carries between them.
inline std::uint64_t Spread(std::uint32_t C) {
    return (C & 0xFFull) | (C & 0xFF00ull) << 8 | (C & 0xFF0000ull) << 16 |
           (C & 0xFF000000ull) << 24;
}

inline std::uint16_t MulHigh(std::uint16_t A, std::uint16_t B) {
    return static_cast<std::uint16_t>((std::uint32_t(A) * B) >> 16);
}

// The vertical blend of two stretched rows and the alpha weighting, in
// 16-bit lanes so that a vector multiply takes sixteen at once.
[[gnu::target_clones("avx2", "default")]] void
BlendRows(const std::uint16_t* __restrict Lower, const std::uint16_t* __restrict Upper,
          std::uint16_t LowerWeight, std::uint16_t UpperWeight, std::uint32_t* __restrict Target,
          std::int32_t Width) {
    const std::uint16_t* B0 = Lower;
    const std::uint16_t* G0 = Lower + Width;
    const std::uint16_t* R0 = Lower + 2 * Width;
    const std::uint16_t* A0 = Lower + 3 * Width;
    const std::uint16_t* B1 = Upper;
    const std::uint16_t* G1 = Upper + Width;
    const std::uint16_t* R1 = Upper + 2 * Width;
    const std::uint16_t* A1 = Upper + 3 * Width;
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

} // namespace

TFireScaler::TFireScaler(std::int32_t SourceWidth, std::int32_t SourceHeight, float TopT)
    : FSourceWidth(SourceWidth), FSourceHeight(SourceHeight), FTopT(TopT),
      FSourceRow(static_cast<std::size_t>(SourceWidth)) {}

void TFireScaler::Resize(std::int32_t Width, std::int32_t Height) {
    Width = std::max(Width, 0);
    Height = std::max(Height, 0);
    if (Width == FWidth && Height == FHeight)
        return;
    FWidth = Width;
    FHeight = Height;
    const auto W = static_cast<std::size_t>(Width), H = static_cast<std::size_t>(Height);
    FColumn0.resize(W);
    FColumn1.resize(W);
    FColumnWeight.resize(W);
    for (std::int32_t X = 0; X < Width; ++X) {
        const TTap T = Tap((X + 0.5) / Width, FSourceWidth);
        FColumn0[std::size_t(X)] = T.Near;
        FColumn1[std::size_t(X)] = T.Far;
        FColumnWeight[std::size_t(X)] = T.Weight;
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
        FRowWeight[std::size_t(Y)] = T.Weight;
        Read[std::size_t(T.Near)] = true;
        if (T.Weight)
            Read[std::size_t(T.Far)] = true;
    }
    FRowsRead.clear();
    for (std::int32_t V = 0; V < FSourceHeight; ++V)
        if (Read[std::size_t(V)])
            FRowsRead.push_back(V);
    for (auto& Slot : FSlots)
        Slot.resize(4 * W);
    FSlotRow[0] = FSlotRow[1] = -1;
}

std::uint16_t* TFireScaler::Stretched(std::int32_t Row) {
    for (int S = 0; S < 2; ++S)
        if (FSlotRow[S] == Row)
            return FSlots[S].data();
    return nullptr;
}

void TFireScaler::Scale(const std::uint32_t* Source, std::uint32_t* Target, std::ptrdiff_t Stride) {
    // The source changes between frames: nothing stretched survives one.
    FSlotRow[0] = FSlotRow[1] = -1;
    const auto Fill = [&](int S, std::int32_t Row) {
        const std::uint32_t* In = Source + std::ptrdiff_t(Row) * FSourceWidth;
        std::uint64_t* Spreads = FSourceRow.data();
        for (std::int32_t U = 0; U < FSourceWidth; ++U)
            Spreads[U] = Spread(In[U]);
        std::uint16_t* B = FSlots[S].data();
        std::uint16_t* G = B + FWidth;
        std::uint16_t* R = G + FWidth;
        std::uint16_t* A = R + FWidth;
        for (std::int32_t X = 0; X < FWidth; ++X) {
            const std::uint64_t Far = FColumnWeight[std::size_t(X)];
            const std::uint64_t P = Spreads[FColumn0[std::size_t(X)]] * (256 - Far) +
                                    Spreads[FColumn1[std::size_t(X)]] * Far;
            B[X] = static_cast<std::uint16_t>(P);
            G[X] = static_cast<std::uint16_t>(P >> 16);
            R[X] = static_cast<std::uint16_t>(P >> 32);
            A[X] = static_cast<std::uint16_t>(P >> 48);
        }
        FSlotRow[S] = Row;
        return FSlots[S].data();
    };
    for (std::int32_t Y = 0; Y < FHeight; ++Y) {
        const std::int32_t Near = FRow0[std::size_t(Y)], Far = FRow1[std::size_t(Y)];
        const std::uint16_t Weight = FRowWeight[std::size_t(Y)];
        std::uint16_t* Lower = Stretched(Near);
        // The upper row matters only with a weight; otherwise it repeats
        // the lower one and costs nothing.
        std::uint16_t* Upper = Weight ? Stretched(Far) : Lower;
        if (!Lower)
            Lower = Fill(Upper == FSlots[0].data() ? 1 : 0, Near);
        if (!Upper)
            Upper = Weight ? Fill(Lower == FSlots[0].data() ? 1 : 0, Far) : Lower;
        // In 1/65536, where 65536 itself does not fit: one part in 65536 of
        // the lower row is lost when the upper has no weight at all.
        const std::uint16_t UpperWeight = static_cast<std::uint16_t>(Weight << 8);
        const std::uint16_t LowerWeight =
            static_cast<std::uint16_t>(std::min(65536 - (Weight << 8), 65535));
        BlendRows(Lower, Upper, LowerWeight, UpperWeight, Target + Y * Stride, FWidth);
    }
}
