#pragma once

// Crackles and pops laid over the looping fire sound: a bank of short mono clips made once,
// ordered from the smallest tick to the biggest pop, and the law that places one from left to
// right. Plain C++, so the sound's generator can hear the same crackles the player will add.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace crackle {

constexpr int Rate = 22050;
constexpr std::size_t BankSize = 64;
// Clips a flare-up of one size picks among: wide enough that the same size rarely sounds
// alike twice, narrow enough that a small one never pops.
constexpr std::size_t SliceSize = 8;
// Frames per step of a clip's tail peaks.
constexpr std::size_t TailBlock = 64;

// One crackle: mono 16-bit samples, its size and colour baked in.
struct TClip {
    std::vector<std::int16_t> Samples;
    // The loudest sample from each TailBlock on to the end, full scale 1: what the clip can
    // still add to the mix once it has played that far.
    std::vector<float> Tails;
    std::size_t Frames() const { return Samples.size(); }
    float Peak() const { return Tails.empty() ? 0.0f : Tails.front(); }
    float TailPeak(std::size_t Frame) const {
        const std::size_t Block = Frame / TailBlock;
        return Block < Tails.size() ? Tails[Block] : 0.0f;
    }
};

// Clips of varied size and colour, the bank's order their size: small bright ticks first, big
// pops last.
std::vector<TClip> MakeBank(std::uint32_t Seed);

// The clip for a flare-up of Size 0..1: one of the slice of the bank that size maps to, which
// one a random Draw says.
std::size_t PickClip(float Size, std::uint32_t Draw);

// Where a crackle at Place 0 (left) .. 1 (right) is heard: its angle in radians from straight
// ahead, negative to the left. The edges stay a little short of fully one-sided, as a fire
// seen across a room is.
double PanAngle(float Place);

} // namespace crackle
