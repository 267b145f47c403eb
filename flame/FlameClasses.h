#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// The one generator behind every random draw of the flame: seeded with 0 on first use and never
// reseeded, so every run burns the same way. Read-only; a copy replays what the next steps draw.
const std::mt19937& RandomGenerator();
// A separate process drawing another monitor's fire starts Index long stretches further along the
// same sequence, so fires started together differ; index 0 keeps the sequence as it is. Call it
// before any flame steps.
void StartFireAlong(int32_t Index);
// Draws in a stretch: some twenty seconds of the widest, fastest fire, skipped in milliseconds.
constexpr uint64_t FireStretchDraws = uint64_t(1) << 20;

// A field of heat values burnt forward in time, fed by a flickering fuel row, and the colour
// table that turns each heat value into a BGRA colour.
class TFlame2D {
public:
    static constexpr int32_t MaxHeat = 1024;

    TFlame2D();
    virtual ~TFlame2D();
    TFlame2D(const TFlame2D&) = delete;
    TFlame2D& operator=(const TFlame2D&) = delete;

    // Replaces both buffers (heat cold, fuel bytes all 25) unless the size is unchanged.
    void Resize(int32_t w, int32_t h);
    // Valid until the next Resize that changes the size; no range check.
    int32_t* Row(int32_t y) { return FHeat.data() + std::ptrdiff_t(y) * FWidth; }
    const int32_t* Row(int32_t y) const { return FHeat.data() + std::ptrdiff_t(y) * FWidth; }

    void Step();
    // The fuel row stops being fed: its cells keep their heat until the burnt-out spots reach
    // them, so the bed goes out patch by patch and the field burns down by its own rules.
    void BurnDown();
    // Feeds the fuel row again; the flicker rekindles the cold cells within a few steps.
    void Relight();
    bool BurningDown() const { return FBurningDown; }
    // Burning down with no heat left in the field nor in the fuel that feeds it: it stays dark.
    bool BurntOut() const;
    // Runs the whole steps that the pending time covers; never more than a tenth of a second.
    void Advance(float seconds);

    // Another monitor's flame burning as the lead one is set: width, decay, rate, colours and the
    // burn-down, each taken only where it differs. Its field and its draws stay its own.
    void Follow(const TFlame2D& Lead);

    // Also clears the heat field, even when the width stays the same; the fuel row is kept.
    void SetFlameWidth(int32_t w);
    // Clamped to 1..10, giving 62..170 steps per second.
    void SetBurningRate(int32_t rate);
    // Indices outside 0..5 take the last scheme.
    void SetColorScheme(int32_t index);
    void SetUseAlpha(bool flag);

    int32_t Height() const { return FHeight; }
    int32_t Width() const { return FWidth; }
    const int32_t* Heat() const { return FHeat.data(); }
    const int32_t* Fuel() const { return FFuel.data(); }
    int32_t JitterAmplitude() const { return FJitterAmplitude; }
    float PendingTime() const { return FPendingTime; }
    int32_t StepsPerSecond() const { return FStepsPerSecond; }
    int32_t FlameWidth() const { return FFlameWidth; }
    bool UseAlpha() const { return FUseAlpha; }
    const std::array<uint32_t, MaxHeat + 1>& Palette() const { return FPalette; }
    const std::array<uint32_t, 5>& KeyColors() const { return FKeyColors; }
    const std::array<int32_t, 5>& KeyPositions() const { return FKeyPositions; }

    // Cooling per row of the rising heat; the owner writes it directly.
    int32_t Decay = 2;

private:
    void BuildPalette();
    // Red, green, blue and alpha of each of the five key colours in turn.
    void SetKeyColors(const std::array<uint8_t, 20>& bytes);
    static uint32_t MakeColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    static int32_t Jitter(int32_t amplitude);

    int32_t FHeight = 0;
    int32_t FWidth = 0;
    std::vector<int32_t> FHeat;
    std::vector<int32_t> FFuel;
    int32_t FJitterAmplitude = 0;
    float FPendingTime = 0.0f;
    int32_t FStepsPerSecond = 0;
    int32_t FFlameWidth = 0;
    bool FUseAlpha = false;
    bool FBurningDown = false;
    std::array<uint32_t, MaxHeat + 1> FPalette{};
    std::array<uint32_t, 5> FKeyColors{};
    std::array<int32_t, 5> FKeyPositions{};
};
