#include "Sparks.h"

#include "FlameClasses.h"

#include <algorithm>
#include <cmath>

namespace {

// View heights per second squared at the throw, fading as the hot air around it mixes in.
constexpr float Buoyancy = 1.4f;
constexpr float BuoyancySeconds = 0.3f;
// Per second: what slows a spark once the push is spent.
constexpr float Drag = 1.6f;
// Sideways wander: the spread of the speed a spark picks up in a second, in view widths per
// second.
constexpr float Wander = 0.1f;
// The share of its heat a flicker may take away in one frame.
constexpr float FlickerDepth = 0.3f;
constexpr float LongestLife = 2.0f;

// A few draws from the event's one draw, the same for the same draw: SplitMix64.
class TBurstDraws {
public:
    explicit TBurstDraws(std::uint32_t Draw) : FState(Draw) {}
    // Uniform in 0..1.
    float Next() {
        std::uint64_t Z = (FState += 0x9E3779B97F4A7C15ull);
        Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
        Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
        Z ^= Z >> 31;
        return float(Z >> 40) * (1.0f / 16777216.0f);
    }

private:
    std::uint64_t FState;
};

float Uniform(std::mt19937& Engine) {
    return float(Engine() >> 8) * (1.0f / 16777216.0f);
}

} // namespace

TSparks::TSparks(std::uint32_t Seed) : FEngine(Seed) {}

void TSparks::Throw(float Place, float Height, float Size, std::uint32_t Draw) {
    Size = std::clamp(Size, 0.0f, 1.0f);
    TBurstDraws Draws(Draw);
    const std::size_t Count = 4 + std::size_t(Draws.Next() * (5.0f + 15.0f * Size));
    // Full: the oldest, at the front, make room.
    if (FCount + Count > Capacity) {
        const std::size_t Drop = FCount + Count - Capacity;
        std::move(FPool.begin() + std::ptrdiff_t(Drop), FPool.begin() + std::ptrdiff_t(FCount),
                  FPool.begin());
        FCount -= Drop;
    }
    for (std::size_t I = 0; I < Count; ++I) {
        TSpark& Spark = FPool[FCount++];
        Spark.X = Place + (Draws.Next() - 0.5f) * 0.04f;
        Spark.Y = Height + (Draws.Next() - 0.5f) * 0.03f;
        Spark.VX = (Draws.Next() - 0.5f) * 0.16f;
        Spark.VY = 0.08f + Draws.Next() * (0.15f + 0.2f * Size);
        Spark.Age = 0.0f;
        Spark.Life = 1.0f + Draws.Next() * (LongestLife - 1.0f);
        Spark.Born = 700.0f + (0.5f * Draws.Next() + 0.5f * Size) * float(TFlame2D::MaxHeat - 700);
        Spark.Heat = std::int32_t(Spark.Born);
    }
}

void TSparks::Advance(float Seconds) {
    if (!(Seconds > 0.0f))
        return;
    // Longer than any spark lives.
    if (Seconds >= LongestLife) {
        Clear();
        return;
    }
    // The motion under drag and the fading push, solved exactly over the frame, so that the
    // frame rate does not change a spark's path; only the wander is drawn anew each frame.
    constexpr float Fade = 1.0f / BuoyancySeconds;
    const float Slowing = std::exp(-Drag * Seconds);
    const float Fading = std::exp(-Fade * Seconds);
    const float Glide = (1.0f - Slowing) / Drag;
    const float PushV = (Fading - Slowing) / (Drag - Fade);
    const float PushY = ((1.0f - Fading) / Fade - Glide) / (Drag - Fade);
    // A random walk of the sideways speed: its spread grows with the root of the time.
    const float Kick = Wander * std::sqrt(Seconds);
    for (std::size_t I = 0; I < FCount; ++I) {
        TSpark& Spark = FPool[I];
        const float Push = Buoyancy * std::exp(-Fade * Spark.Age);
        Spark.Y += Spark.VY * Glide + Push * PushY;
        Spark.VY = Spark.VY * Slowing + Push * PushV;
        Spark.X += Spark.VX * Glide;
        Spark.VX = Spark.VX * Slowing + (Uniform(FEngine) - 0.5f) * Kick;
        Spark.Age += Seconds;
        // Cooling through the palette as it ages, faster towards the end, and a flicker on top.
        const float Left = std::max(1.0f - Spark.Age / Spark.Life, 0.0f);
        const float Flicker = 1.0f - FlickerDepth * Uniform(FEngine);
        Spark.Heat = std::int32_t(Spark.Born * Left * std::sqrt(Left) * Flicker);
    }
    const auto Gone = [](const TSpark& Spark) {
        return Spark.Age >= Spark.Life || Spark.Y > 1.0f || Spark.X < 0.0f || Spark.X > 1.0f;
    };
    // Stable, so that the oldest stay at the front.
    FCount =
        std::size_t(std::remove_if(FPool.begin(), FPool.begin() + std::ptrdiff_t(FCount), Gone) -
                    FPool.begin());
}

void TSparks::Clear() {
    FCount = 0;
}
