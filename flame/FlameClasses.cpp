#include "FlameClasses.h"

#include <algorithm>

namespace {

std::mt19937& Generator() {
    static std::mt19937 generator(0);
    return generator;
}

// Uniform in 0..n-1. Always draws, also for n = 0, so every step takes the same number of draws.
uint32_t Random(uint32_t n) {
    return uint32_t((uint64_t(Generator()()) * n) >> 32);
}

// Fuel bytes all 25: far above MaxHeat, so the first flicker clamps every cell to MaxHeat.
constexpr int32_t FreshFuel = 0x19191919;

constexpr std::array<int32_t, 5> FixedKeyPositions = {0, 256, 400, 500, 1024};

constexpr std::array<std::array<uint8_t, 20>, 7> ColorSchemes = {{
    {0, 0, 64, 0, 0, 0, 128, 0, 255, 100, 0, 150, 255, 255, 150, 200, 255, 255, 255, 255},
    {0, 0, 64, 0, 0, 0, 128, 0, 255, 128, 0, 150, 255, 255, 160, 200, 255, 255, 255, 255},
    {0, 0, 64, 0, 0, 0, 128, 0, 255, 140, 0, 150, 255, 255, 160, 200, 255, 255, 255, 255},
    {0, 0, 0, 0, 100, 0, 0, 100, 255, 100, 0, 200, 255, 255, 200, 255, 255, 255, 255, 255},
    {0, 0, 0, 0, 100, 50, 0, 100, 255, 128, 0, 200, 255, 255, 200, 255, 255, 255, 255, 255},
    {0, 0, 0, 0, 100, 70, 0, 100, 255, 160, 0, 200, 255, 255, 200, 255, 255, 255, 255, 255},
    {25, 10, 0, 210, 64, 16, 0, 180, 255, 140, 0, 255, 255, 255, 140, 255, 255, 255, 255, 255},
}};

// Row kernels, written so that the compiler vectorises them; each has an AVX2 clone that is
// picked at load time where the processor has it, and a baseline one elsewhere.

// Old value read in place, and >> 2 for the division by 4 as the sums are never negative.
[[gnu::target_clones("avx2", "default")]] void SeedRow(const int32_t* __restrict fuel,
                                                       int32_t* __restrict dst, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        dst[i] = (fuel[i - 1] + fuel[i] + fuel[i + 1] + dst[i]) >> 2;
}

// As SeedRow; the decay becomes a select, keeping a value below it rather than cutting it to 0.
[[gnu::target_clones("avx2", "default")]] void
RiseRow(const int32_t* __restrict src, int32_t* __restrict dst, int32_t n, int32_t decay) {
    for (int32_t i = 0; i < n; ++i) {
        const int32_t e = (src[i - 1] + src[i] + src[i + 1] + dst[i]) >> 2;
        dst[i] = e >= decay ? e - decay : e;
    }
}

// Unsigned division by a constant, which the compiler turns into a vectorisable multiply-shift.
[[gnu::target_clones("avx2", "default")]] void GlowRow(const int32_t* __restrict src,
                                                       int32_t* __restrict dst, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t sum = uint32_t(src[i - 1] + src[i] + src[i + 1] + dst[i]);
        dst[i] = int32_t(sum / 45u * 10u);
    }
}

} // namespace

const std::mt19937& RandomGenerator() {
    return Generator();
}

void StartFireAlong(int32_t Index) {
    if (Index > 0)
        Generator().discard(uint64_t(Index) * FireStretchDraws);
}

TFlame2D::TFlame2D() {
    FJitterAmplitude = 100;
    Decay = 2;
    SetFlameWidth(254);
    FPendingTime = 0.0f;
    SetBurningRate(5);
    FUseAlpha = true;
    FKeyPositions = FixedKeyPositions;
    SetColorScheme(0);
    Resize(256, 256);
}

TFlame2D::~TFlame2D() = default;

void TFlame2D::Resize(int32_t w, int32_t h) {
    if (w == FWidth && h == FHeight)
        return;
    // Allocate first, so that a failed allocation leaves the old field intact.
    std::vector<int32_t> heat(std::size_t(w) * std::size_t(h), 0);
    std::vector<int32_t> fuel(std::size_t(w), FreshFuel);
    FWidth = w;
    FHeight = h;
    FHeat.swap(heat);
    FFuel.swap(fuel);
}

void TFlame2D::Step() {
    const int32_t h = FHeight;
    const int32_t w = FWidth;
    // Out-of-range settings must not write outside the buffers: a field without room for the
    // seed and glow rows does not burn, the band is kept inside the row, and negative decay
    // (which would heat cells past MaxHeat) counts as none.
    if (h < 8 || w < 2)
        return;
    const int32_t left = (w - std::clamp(FFlameWidth, 0, w - 2)) / 2;
    const int32_t right = w - left;
    const int32_t decay = std::max(Decay, 0);
    const int32_t inner = right - left - 1;

    int32_t* fuel = FFuel.data();
    if (FBurningDown) {
        // Unfed, but a cell that joins the band when it widens is still held to MaxHeat.
        for (int32_t i = left; i <= right; ++i)
            fuel[i] = std::min(fuel[i], MaxHeat);
    } else {
        for (int32_t i = left; i <= right; ++i)
            fuel[i] = std::clamp(fuel[i] + 4 * Jitter(FJitterAmplitude), 0, MaxHeat);
    }
    const int32_t spotStart = left + int32_t(Random(uint32_t(right - left)));
    const int32_t spotEnd = std::min(spotStart + int32_t(Random(12)), right);
    std::fill(fuel + spotStart, fuel + spotEnd + 1, 0);

    int32_t* seed = Row(h - 7);
    seed[left] = 0;
    seed[right] = 0;
    SeedRow(fuel + left + 1, seed + left + 1, inner);

    for (int32_t y = h - 7; y >= 1; --y) {
        int32_t* dst = Row(y - 1);
        dst[left] = 0;
        dst[right] = 0;
        RiseRow(Row(y) + left + 1, dst + left + 1, inner, decay);
    }

    // Starts on the seed row itself, so the next step's seeding begins from the damped value.
    for (int32_t y = h - 8; y <= h - 2; ++y) {
        int32_t* dst = Row(y + 1);
        dst[left] = 0;
        dst[right] = 0;
        GlowRow(Row(y) + left + 1, dst + left + 1, inner);
    }
}

void TFlame2D::BurnDown() {
    FBurningDown = true;
}

void TFlame2D::Relight() {
    FBurningDown = false;
}

bool TFlame2D::BurntOut() const {
    if (!FBurningDown)
        return false;
    if (std::any_of(FHeat.begin(), FHeat.end(), [](int32_t heat) { return heat != 0; }))
        return false;
    // The same band that Step feeds the seed row from.
    if (FHeight < 8 || FWidth < 2)
        return true;
    const int32_t left = (FWidth - std::clamp(FFlameWidth, 0, FWidth - 2)) / 2;
    const int32_t right = FWidth - left;
    return std::all_of(FFuel.begin() + left, FFuel.begin() + right + 1,
                       [](int32_t heat) { return heat == 0; });
}

void TFlame2D::Advance(float seconds) {
    // The precisions are part of the time base: float storage, double comparison and step time.
    FPendingTime = FPendingTime + seconds;
    if (double(FPendingTime) > 0.1)
        FPendingTime = 0.1f;
    const double stepTime = 1.0 / FStepsPerSecond;
    while (stepTime <= double(FPendingTime)) {
        FPendingTime = float(double(FPendingTime) - stepTime);
        Step();
    }
}

void TFlame2D::Follow(const TFlame2D& Lead) {
    if (FFlameWidth != Lead.FFlameWidth)
        SetFlameWidth(Lead.FFlameWidth);
    Decay = Lead.Decay;
    FStepsPerSecond = Lead.FStepsPerSecond;
    FBurningDown = Lead.FBurningDown;
    if (FKeyColors != Lead.FKeyColors || FKeyPositions != Lead.FKeyPositions ||
        FUseAlpha != Lead.FUseAlpha) {
        FKeyColors = Lead.FKeyColors;
        FKeyPositions = Lead.FKeyPositions;
        FUseAlpha = Lead.FUseAlpha;
        FPalette = Lead.FPalette;
    }
}

void TFlame2D::SetFlameWidth(int32_t w) {
    FFlameWidth = w;
    std::fill(FHeat.begin(), FHeat.end(), 0);
}

void TFlame2D::SetBurningRate(int32_t rate) {
    FStepsPerSecond = 12 * std::clamp(rate, 1, 10) + 50;
}

void TFlame2D::SetColorScheme(int32_t index) {
    FKeyPositions = FixedKeyPositions;
    const int32_t last = int32_t(ColorSchemes.size()) - 1;
    SetKeyColors(ColorSchemes[std::size_t(index >= 0 && index < last ? index : last)]);
}

void TFlame2D::SetUseAlpha(bool flag) {
    FUseAlpha = flag;
    BuildPalette();
}

void TFlame2D::BuildPalette() {
    for (int32_t i = 0; i < MaxHeat; ++i) {
        int32_t k = 0;
        while (k < 3 && i >= FKeyPositions[std::size_t(k) + 1])
            ++k;
        const int32_t t = i - FKeyPositions[std::size_t(k)];
        const int32_t len = FKeyPositions[std::size_t(k) + 1] - FKeyPositions[std::size_t(k)];
        const uint32_t from = FKeyColors[std::size_t(k)];
        const uint32_t to = FKeyColors[std::size_t(k) + 1];
        // Truncating division: rounds toward the segment's starting colour either way.
        const auto channel = [&](int shift) {
            const int32_t a = int32_t((from >> shift) & 0xFFu);
            const int32_t b = int32_t((to >> shift) & 0xFFu);
            return uint8_t(a + (b - a) * t / len);
        };
        FPalette[std::size_t(i)] =
            MakeColor(channel(16), channel(8), channel(0), FUseAlpha ? channel(24) : 255);
    }
    const uint32_t top = FKeyColors[4];
    FPalette[MaxHeat] = MakeColor(uint8_t(top >> 16), uint8_t(top >> 8), uint8_t(top),
                                  FUseAlpha ? uint8_t(top >> 24) : 255);
}

void TFlame2D::SetKeyColors(const std::array<uint8_t, 20>& bytes) {
    for (std::size_t k = 0; k < FKeyColors.size(); ++k)
        FKeyColors[k] =
            MakeColor(bytes[4 * k], bytes[4 * k + 1], bytes[4 * k + 2], bytes[4 * k + 3]);
    BuildPalette();
}

uint32_t TFlame2D::MakeColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    return uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
}

int32_t TFlame2D::Jitter(int32_t amplitude) {
    return int32_t(Random(uint32_t(2 * amplitude + 1))) - amplitude;
}
