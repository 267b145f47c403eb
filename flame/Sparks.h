#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>

// Sparks thrown from flare-ups: they rise with a buoyant push that fades into drag, flicker,
// and cool through the fire's palette until they vanish within one to two seconds. A fixed pool:
// nothing is allocated after construction. They never touch the heat field.
class TSparks {
public:
    static constexpr std::size_t Capacity = 200;

    struct TSpark {
        // In the view: X from 0 at its left edge to 1 at its right, Y from 0 at its bottom to 1
        // at its top.
        float X = 0, Y = 0;
        // View units per second.
        float VX = 0, VY = 0;
        float Age = 0, Life = 1;
        // Heat on the palette's scale, 0..1024: how it looks now, flicker included.
        std::int32_t Heat = 0;
        // The heat it was thrown with, which it cools from.
        float Born = 0;
    };

    explicit TSparks(std::uint32_t Seed = 2);

    // A few sparks from the event's place and height: more and hotter from a bigger one. Draw
    // is the event's own random draw. When the pool is full the oldest make room.
    void Throw(float Place, float Height, float Size, std::uint32_t Draw);
    // Moves and cools them; those that burnt out or left the view are gone.
    void Advance(float Seconds);
    void Clear();
    // The live sparks, packed at the front of the pool, the oldest first.
    std::span<const TSpark> Alive() const { return {FPool.data(), FCount}; }

private:
    std::array<TSpark, Capacity> FPool{};
    std::size_t FCount = 0;
    std::mt19937 FEngine;
};
