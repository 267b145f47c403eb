#pragma once

#include "FlameClasses.h"
#include "Sparks.h"

#include <array>
#include <cstddef>
#include <cstdint>

// Sparks over a picture stored top row first as 0xFFRRGGBB words, as the CPU path and the
// background's buffers hold it: each a square of Pixels across, coloured by its heat through
// an opaque palette such as OpaquePalette's, laid over what is there where it is brighter.
// The picture's Width by Height pixels span the view. Touches no pixel outside the sparks.
void PaintSparks(const TSparks& Sparks,
                 const std::array<std::uint32_t, TFlame2D::MaxHeat + 1>& Palette,
                 std::uint32_t* Target, std::int32_t Width, std::int32_t Height,
                 std::ptrdiff_t Stride, std::int32_t Pixels);

// Where a spark lands in such a picture: its left and top pixel.
struct TSparkSpot {
    std::int32_t Left = 0, Top = 0;
};
TSparkSpot SparkSpot(const TSparks::TSpark& Spark, std::int32_t Width, std::int32_t Height,
                     std::int32_t Pixels);
