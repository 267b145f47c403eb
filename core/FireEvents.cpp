#include "FireEvents.h"

#include "FlameClasses.h"

#include <algorithm>
#include <cmath>

namespace {

enum : std::uint8_t { Armed, Rising, Spent };

// Columns in a band: narrow enough that a flare-up has a place, wide enough that one cell's
// flicker is not one.
constexpr std::int32_t BandColumns = 16;
// The rows just above the seed row, at the bottom of the view, where the fuel's heat shows first.
constexpr std::int32_t NearFuelRows = 23;
// The seed row's distance from the bottom; the glow rows lie below it.
constexpr std::int32_t SeedFromBottom = 7;
// The view shows the field's bottom 70 %.
constexpr float VisibleShare = 0.7f;

// A band's rise of heat per cell over its baseline, weighed by how tall it burns, that makes a
// flare-up; and the level it must fall back under before it may flare again, so that one
// flare-up is one event however many frames it spans.
constexpr float FlareRise = 135.0f;
constexpr float RearmRise = 60.0f;
// The rise of the biggest flare-up.
constexpr float BiggestRise = 300.0f;
// A band burning this much taller than the full fire's mean counts no taller: a low decay
// makes the flames tall everywhere, not its flare-ups endless.
constexpr float TallestBand = 1.2f;
// A band with less mean heat than this in its visible column takes no part in the whole
// fire's rise.
constexpr float ColdBand = 8.0f;

// The baseline follows each band slowly, so that a flare-up stands out of it.
constexpr float BaselineSeconds = 0.5f;
constexpr float SizeSeconds = 0.5f;
constexpr float FlickerSeconds = 0.25f;
// Mean heat per visible cell of the widest flame at the default decay, burning steadily.
constexpr float FullFireHeat = 161.0f;
// The change of that mean heat per second, smoothed, of the liveliest fire.
constexpr float LiveliestChange = 64.0f;

} // namespace

TFireEvents::TFireEvents(std::uint32_t Seed) : FEngine(Seed) {}

void TFireEvents::Reset() {
    FCount = 0;
    FPrimed = false;
}

void TFireEvents::Look(const TFlame2D& Flame, float Seconds) {
    FCount = 0;
    const std::int32_t Width = Flame.Width();
    const std::int32_t Height = Flame.Height();
    if (Height <= SeedFromBottom + 1 || Width < 1) {
        FSize = FFlicker = FFlickerRate = 0.0f;
        FPrimed = FSized = false;
        return;
    }
    const std::size_t Bands = std::size_t((Width + BandColumns - 1) / BandColumns);
    if (Width != FWidth || Height != FHeight) {
        FWidth = Width;
        FHeight = Height;
        FPrimed = false;
    }
    if (FLast.size() != Bands) {
        FLast.assign(Bands, 0);
        FNow.assign(Bands, 0);
        FColumn.assign(Bands, 0);
        FBaseline.assign(Bands, 0.0f);
        FPeak.assign(Bands, 0.0f);
        FState.assign(Bands, Armed);
        FPrimed = false;
    }
    const std::int32_t VisibleTop = Height - std::int32_t(float(Height) * VisibleShare);
    const std::int32_t Bottom = Height - SeedFromBottom - 1;
    const std::int32_t Top = std::max(Bottom - NearFuelRows + 1, VisibleTop);
    const std::int32_t NearRows = Bottom - Top + 1;
    const std::int32_t VisibleRows = Height - VisibleTop;
    const auto Columns = [&](std::size_t B) {
        const std::int32_t First = std::int32_t(B) * BandColumns;
        return std::min(First + BandColumns, Width) - First;
    };

    // Per band: the rows near the fuel for its flare-ups, the whole visible column for how tall
    // it burns.
    std::fill(FNow.begin(), FNow.end(), 0);
    std::fill(FColumn.begin(), FColumn.end(), 0);
    for (std::int32_t Y = VisibleTop; Y < Height; ++Y) {
        const std::int32_t* Row = Flame.Row(Y);
        const bool Near = Y >= Top && Y <= Bottom;
        for (std::size_t B = 0; B < Bands; ++B) {
            const std::int32_t* Cell = Row + std::ptrdiff_t(B) * BandColumns;
            std::int32_t Sum = 0;
            for (std::int32_t X = 0, N = Columns(B); X < N; ++X)
                Sum += Cell[X];
            FColumn[B] += Sum;
            if (Near)
                FNow[B] += Sum;
        }
    }
    std::int64_t Total = 0;
    for (const std::int64_t Sum : FColumn)
        Total += Sum;
    const float Heat = float(Total) / (float(Width) * float(VisibleRows));

    if (!FPrimed) {
        for (std::size_t B = 0; B < Bands; ++B) {
            FBaseline[B] = float(FNow[B]) / float(Columns(B) * NearRows);
            FState[B] = Armed;
        }
        FLast = FNow;
        // Only the first look starts the size afresh: after a reset it goes on smoothly from
        // where it was, so that what follows it does not jump.
        if (!FSized)
            FSize = std::min(Heat / FullFireHeat, 1.0f);
        FSized = true;
        FHeat = Heat;
        FPrimed = true;
        return;
    }

    const float Elapsed = std::max(Seconds, 0.0f);
    FSize +=
        (std::min(Heat / FullFireHeat, 1.0f) - FSize) * (1.0f - std::exp(-Elapsed / SizeSeconds));
    // A leaky sum of the change rather than a ratio to the frame's time: frames that saw no step
    // and frames that saw several weigh alike.
    FFlickerRate = FFlickerRate * std::exp(-Elapsed / FlickerSeconds) +
                   std::abs(Heat - FHeat) / FlickerSeconds;
    FFlicker = std::min(FFlickerRate / LiveliestChange, 1.0f);
    FHeat = Heat;

    // No step since the last look: nothing new to find.
    if (FNow == FLast)
        return;

    // The whole fire rising, as it does when it kindles, is no flare-up of one place.
    float WholeRise = 0.0f;
    std::int32_t Burning = 0;
    for (std::size_t B = 0; B < Bands; ++B) {
        if (float(FColumn[B]) < ColdBand * float(Columns(B) * VisibleRows))
            continue;
        WholeRise += float(FNow[B]) / float(Columns(B) * NearRows) - FBaseline[B];
        ++Burning;
    }
    WholeRise = Burning > 0 ? std::max(WholeRise / float(Burning), 0.0f) : 0.0f;

    // Where the near rows show in the view, the middle of them.
    const float Flared =
        (float(Height - Bottom) - 0.5f + 0.5f * float(NearRows - 1)) / float(VisibleRows);
    const float Follow = 1.0f - std::exp(-Elapsed / BaselineSeconds);
    std::array<float, MaxPerFrame> Peaks{};
    for (std::size_t B = 0; B < Bands; ++B) {
        const float Mean = float(FNow[B]) / float(Columns(B) * NearRows);
        // The heat released near the fuel counts for more where the flames above burn taller.
        const float Tall = std::min(
            float(FColumn[B]) / float(Columns(B) * VisibleRows) / FullFireHeat, TallestBand);
        const float Rise = (Mean - FBaseline[B] - WholeRise) * Tall;
        FBaseline[B] += (Mean - FBaseline[B]) * Follow;
        FLast[B] = FNow[B];

        // The event comes at the flare-up's peak, with all the heat it released.
        if (FState[B] == Armed && Rise > FlareRise) {
            FState[B] = Rising;
            FPeak[B] = Rise;
            continue;
        }
        if (FState[B] == Spent && Rise < RearmRise)
            FState[B] = Armed;
        if (FState[B] != Rising)
            continue;
        if (Rise >= FPeak[B]) {
            FPeak[B] = Rise;
            continue;
        }
        FState[B] = Spent;
        const float Peak = FPeak[B];
        // A full frame keeps its biggest.
        std::size_t Slot = FCount;
        if (FCount < MaxPerFrame)
            ++FCount;
        else
            Slot = std::size_t(std::min_element(Peaks.begin(), Peaks.end()) - Peaks.begin());
        if (Peaks[Slot] >= Peak)
            continue;
        Peaks[Slot] = Peak;
        const float Place =
            (float(std::int32_t(B) * BandColumns) + 0.5f * float(Columns(B))) / float(Width);
        const float Size = std::clamp((Peak - FlareRise) / (BiggestRise - FlareRise), 0.0f, 1.0f);
        FEvents[Slot] = {.Place = Place, .Size = Size, .Height = Flared};
    }
    // One draw each, left to right, so that the same field always sets off the same.
    std::sort(FEvents.begin(), FEvents.begin() + std::ptrdiff_t(FCount),
              [](const TFireEvent& A, const TFireEvent& B) { return A.Place < B.Place; });
    for (std::size_t I = 0; I < FCount; ++I)
        FEvents[I].Draw = std::uint32_t(FEngine());
}
