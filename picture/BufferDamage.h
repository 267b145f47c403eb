#pragma once

#include <array>
#include <cstdint>
#include <span>

// What a client that cycles a few buffers of one picture must send each frame. Two regions,
// kept apart: the compositor is told only what differs from the buffer committed before, while
// the buffer about to be reused is redrawn in every row that changed since it last showed.
// Sizes are fixed at construction; no call allocates.
class TBufferDamage {
public:
    static constexpr int MaxRows = 256;
    static constexpr int MaxBuffers = 4;
    // Rows of one damage rectangle at most: a flame's tongues narrow as they rise, so a band
    // of rows each gets its own width.
    static constexpr int BandRows = 8;

    struct TRect {
        std::int32_t X = 0, Y = 0, Width = 0, Height = 0;
    };
    // Consecutive rows to copy into the buffer.
    struct TRows {
        std::int32_t First = 0, Count = 0;
    };

    // Margin widens the damage by that many pixels around each change, for a compositor that
    // filters as it scales: a changed pixel colours its neighbours' share of the screen too.
    TBufferDamage(std::int32_t Width, std::int32_t Rows, int Buffers, std::int32_t Margin);

    // The screen shows something else (a new surface or size, a reset, new colours): every
    // buffer is stale in full, and the next frame damages the whole picture.
    void Invalidate();
    // The next frame's picture against the one committed before, both Width pixels a row:
    // whether it must go out at all.
    bool Compare(const std::uint32_t* Before, const std::uint32_t* After);
    // The frame goes out in Buffer: works out what to redraw there and what to damage, and
    // leaves the frame's changes stale in every other buffer.
    void Commit(int Buffer);

    // After Commit: the rows Buffer must have drawn anew, and the rectangles to damage.
    std::span<const TRows> Redraw() const { return {FRedraw.data(), FRedrawCount}; }
    std::span<const TRect> Damage() const { return {FDamage.data(), FDamageCount}; }

private:
    // Columns Left..Right that changed in a row; none when Left > Right.
    struct TSpan {
        std::int32_t Left = 1, Right = 0;
    };

    const std::int32_t FWidth;
    const std::int32_t FRows;
    const int FBuffers;
    const std::int32_t FMargin;
    bool FWhole = true;
    std::array<TSpan, MaxRows> FChanged{};
    std::array<std::array<bool, MaxRows>, MaxBuffers> FStale{};
    std::array<TRows, MaxRows> FRedraw{};
    std::size_t FRedrawCount = 0;
    std::array<TRect, MaxRows / BandRows + 1> FDamage{};
    std::size_t FDamageCount = 0;
};
