#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

class TFlame2D;

// A flare-up: heat released suddenly near the fuel, somewhere across the fire. It sets off one
// crackle and a few sparks.
struct TFireEvent {
    // Across the view, 0 at its left edge to 1 at its right.
    float Place = 0.5f;
    // How much heat it released: 0 barely, 1 the most a flare-up of this field releases.
    float Size = 0.0f;
    // One draw of the events' own generator, for everything the event sets off: which crackle,
    // the sparks' spread. The flame's generator is never drawn from.
    std::uint32_t Draw = 0;
    // Up the view, 0 at its bottom to 1 at its top: where the heat flared, for the sparks.
    float Height = 0.0f;
};

// Finds the flare-ups in the heat field, frame by frame, without changing it, and follows the
// fire's size. Their rate comes from the field: a narrow, low or dying fire makes fewer and
// smaller ones, a wide, fast one more. No allocation after the first frame of a field size.
class TFireEvents {
public:
    static constexpr std::size_t MaxPerFrame = 8;

    explicit TFireEvents(std::uint32_t Seed = 1);

    // Looks at the field after the flame advanced by Seconds. The frame's events replace the
    // last frame's.
    void Look(const TFlame2D& Flame, float Seconds);
    std::span<const TFireEvent> Events() const { return {FEvents.data(), FCount}; }
    // The fire's smoothed total heat: 0 out, 1 a fire of the widest flame burning steadily.
    float Size() const { return FSize; }
    // How fast that heat changes, smoothed: 0 steady, 1 the liveliest a fire gets.
    float Flicker() const { return FFlicker; }
    // Forgets the field, as after a change of width: the next look starts afresh, finding no
    // flare-ups in the fire's kindling. Size and Flicker go on smoothly.
    void Reset();

private:
    std::array<TFireEvent, MaxPerFrame> FEvents{};
    std::size_t FCount = 0;
    float FSize = 0.0f;
    float FFlicker = 0.0f;
    std::mt19937 FEngine;
    // Per band of columns, the heat near the fuel at the last look and its slow baseline.
    std::vector<std::int32_t> FLast;
    std::vector<std::int32_t> FNow;
    std::vector<std::int64_t> FColumn;
    std::vector<float> FBaseline;
    // Per band: whether it may flare, is flaring, or has flared and not yet fallen back; and
    // the highest rise of the flare under way.
    std::vector<std::uint8_t> FState;
    std::vector<float> FPeak;
    // Mean heat per visible cell at the last look, and the smoothed rate of its change.
    float FHeat = 0.0f;
    float FFlickerRate = 0.0f;
    // The field's size at the last look: another one starts afresh.
    std::int32_t FWidth = 0;
    std::int32_t FHeight = 0;
    bool FPrimed = false;
    bool FSized = false;
};
