#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Draws the fire texture on the CPU exactly as OpenGL draws the textured
// quad: bilinear sampling at texel centres with both directions repeating,
// the rows from 0 up to TopT of the texture stretched over the target, each
// colour weighed by its sampled alpha over black. Source pixels are BGRA
// words stored bottom row first, as uploaded to the texture; target pixels
// are 0xFFRRGGBB words stored top row first.
class TFireScaler {
public:
    TFireScaler(std::int32_t SourceWidth, std::int32_t SourceHeight, float TopT);

    // Works out the sampling for a target size; allocates only when the
    // size changes, so it can be called on every frame.
    void Resize(std::int32_t Width, std::int32_t Height);
    // Stride in pixels. Reads only the source rows that RowsRead lists.
    void Scale(const std::uint32_t* Source, std::uint32_t* Target, std::ptrdiff_t Stride);

    std::int32_t Width() const { return FWidth; }
    std::int32_t Height() const { return FHeight; }
    // Source rows that some target row samples, ascending.
    const std::vector<std::int32_t>& RowsRead() const { return FRowsRead; }

private:
    // The slot holding a source row stretched to the target width, if any:
    // planes of blue, green, red and alpha, 256 times the 8-bit values.
    std::uint16_t* Stretched(std::int32_t Row);

    std::int32_t FSourceWidth, FSourceHeight;
    float FTopT;
    std::int32_t FWidth = 0, FHeight = 0;
    // Per target column: the left texel and the right one's weight in 1/256.
    std::vector<std::int32_t> FColumn0, FColumn1;
    std::vector<std::uint16_t> FColumnWeight;
    // Per target row: the lower texel row and the upper one's weight.
    std::vector<std::int32_t> FRow0, FRow1;
    std::vector<std::uint16_t> FRowWeight;
    std::vector<std::int32_t> FRowsRead;
    std::vector<std::uint64_t> FSourceRow;
    // Two stretched rows, kept while consecutive target rows share them.
    std::vector<std::uint16_t> FSlots[2];
    std::int32_t FSlotRow[2] = {-1, -1};
};
