#pragma once

// Crackles and pops laid over the looping fire sound: a bank of short stereo clips made once,
// and the dice that say when the next one comes and which it is. Plain C++, so the sound's
// generator can hear the same crackles the player will add.

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace crackle {

constexpr int Rate = 22050;
constexpr std::size_t BankSize = 64;
// Crackles started per second, on average.
constexpr double MeanRate = 8.0;

// One crackle: interleaved stereo 16-bit samples, its size, colour and place baked in.
struct TClip {
    std::vector<std::int16_t> Samples;
    std::size_t Frames() const { return Samples.size() / 2; }
};

// Clips of varied size (many small ticks, a few big pops), colour and stereo position.
std::vector<TClip> MakeBank(std::uint32_t Seed);

// A random generator of the crackles' own.
class TDice {
public:
    explicit TDice(std::uint32_t Seed) : FEngine(Seed) {}
    // Seconds from one crackle to the next: mostly at random, now and then in a quick run.
    double NextInterval();
    std::size_t PickClip();

private:
    double Uniform();
    std::mt19937 FEngine;
};

} // namespace crackle
