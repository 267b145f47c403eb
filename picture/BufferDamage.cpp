/*
 * Compares two pictures row by row, keeping the outermost changed columns of each row, then turns
 * them into rows to redraw and rectangles to damage. Compare comes before Commit, which reads the
 * spans it left and clears them. Stale flags per buffer outlive the frame, so a buffer that sat
 * out several frames catches up on its next Commit.
 */
#include "BufferDamage.h"

#include <algorithm>
#include <stdexcept>

TBufferDamage::TBufferDamage(std::int32_t Width, std::int32_t Rows, int Buffers,
                             std::int32_t Margin)
    : FWidth(Width), FRows(Rows), FBuffers(Buffers), FMargin(Margin) {
    if (Width <= 0 || Rows <= 0 || Rows > MaxRows || Buffers <= 0 || Buffers > MaxBuffers ||
        Margin < 0)
        throw std::invalid_argument("TBufferDamage: size out of range");
    Invalidate();
}

void TBufferDamage::Invalidate() {
    FWhole = true;
    for (auto& Stale : FStale)
        Stale.fill(true);
    FChanged.fill(TSpan{});
}

bool TBufferDamage::Compare(const std::uint32_t* Before, const std::uint32_t* After) {
    // After Invalidate even an identical picture must go out.
    bool Any = FWhole;
    for (std::int32_t Y = 0; Y < FRows; ++Y) {
        const std::uint32_t* A = Before + std::ptrdiff_t(Y) * FWidth;
        const std::uint32_t* B = After + std::ptrdiff_t(Y) * FWidth;
        std::int32_t Left = 0;
        while (Left < FWidth && A[Left] == B[Left])
            ++Left;
        std::int32_t Right = FWidth - 1;
        // Stops at Left at the latest, since that pixel is known to differ.
        while (Right > Left && A[Right] == B[Right])
            --Right;
        FChanged[std::size_t(Y)] = Left < FWidth ? TSpan{Left, Right} : TSpan{};
        Any |= Left < FWidth;
    }
    return Any;
}

void TBufferDamage::Commit(int Buffer) {
    if (Buffer < 0 || Buffer >= FBuffers)
        throw std::out_of_range("TBufferDamage: no such buffer");
    auto& Stale = FStale[std::size_t(Buffer)];
    FRedrawCount = 0;
    for (std::int32_t Y = 0; Y < FRows; ++Y) {
        const TSpan Span = FChanged[std::size_t(Y)];
        const bool Changed = Span.Left <= Span.Right;
        if (!Changed && !Stale[std::size_t(Y)])
            continue;
        // This marks Buffer itself too, so its own flag must be cleared afterwards. A row that is
        // merely stale here leaves the other buffers' flags alone.
        for (int Other = 0; Other < FBuffers; ++Other)
            FStale[std::size_t(Other)][std::size_t(Y)] |= Changed;
        Stale[std::size_t(Y)] = false;
        // Adjoining rows extend the last run: rows 3, 4, 5 and 9 give {3, 3} and {9, 1}.
        if (FRedrawCount > 0 &&
            FRedraw[FRedrawCount - 1].First + FRedraw[FRedrawCount - 1].Count == Y)
            ++FRedraw[FRedrawCount - 1].Count;
        else
            FRedraw[FRedrawCount++] = {Y, 1};
    }

    FDamageCount = 0;
    if (FWhole) {
        FWhole = false;
        FDamage[FDamageCount++] = {0, 0, FWidth, FRows};
    } else {
        for (std::int32_t Band = 0; Band < FRows; Band += BandRows) {
            const std::int32_t End = std::min(Band + BandRows, FRows);
            std::int32_t Top = End, Bottom = -1, Left = FWidth, Right = -1;
            for (std::int32_t Y = Band; Y < End; ++Y) {
                const TSpan Span = FChanged[std::size_t(Y)];
                if (Span.Left > Span.Right)
                    continue;
                Top = std::min(Top, Y);
                Bottom = Y;
                Left = std::min(Left, Span.Left);
                Right = std::max(Right, Span.Right);
            }
            if (Bottom < 0)
                continue;
            // Clamped to the picture, not the band, so rectangles may overlap: with a margin of 1,
            // a change in row 8 alone damages rows 7 to 9.
            Top = std::max(Top - FMargin, 0);
            Bottom = std::min(Bottom + FMargin, FRows - 1);
            Left = std::max(Left - FMargin, 0);
            Right = std::min(Right + FMargin, FWidth - 1);
            FDamage[FDamageCount++] = {Left, Top, Right - Left + 1, Bottom - Top + 1};
        }
    }
    FChanged.fill(TSpan{});
}
