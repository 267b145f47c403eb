/*
 * Adds each living spark to a finished CPU picture as a clipped square of light, with SparkSpot
 * turning the spark's view position into the square's corner, which may lie outside the picture.
 */
#include "SparkPaint.h"

#include <algorithm>
#include <cmath>

TSparkSpot SparkSpot(const TSparks::TSpark& Spark, std::int32_t Width, std::int32_t Height,
                     std::int32_t Pixels) {
    // Centred on the spark, as OpenGL centres a point on its vertex.
    const float Half = 0.5f * static_cast<float>(Pixels);
    // Y is flipped because row 0 is the top. Floor, unlike a cast, also rounds properly below
    // zero: X 0 with Pixels 4 gives -1.5, so Left is -2, not -1.
    return {
        static_cast<std::int32_t>(std::floor(Spark.X * static_cast<float>(Width) - Half + 0.5f)),
        static_cast<std::int32_t>(
            std::floor((1.0f - Spark.Y) * static_cast<float>(Height) - Half + 0.5f))};
}

void PaintSparks(const TSparks& Sparks,
                 const std::array<std::uint32_t, TFlame2D::MaxHeat + 1>& Palette,
                 std::uint32_t* Target, std::int32_t Width, std::int32_t Height,
                 std::ptrdiff_t Stride, std::int32_t Pixels) {
    for (const TSparks::TSpark& Spark : Sparks.Alive()) {
        const std::uint32_t Colour =
            Palette[static_cast<std::size_t>(std::clamp(Spark.Heat, 0, TFlame2D::MaxHeat))];
        const TSparkSpot Spot = SparkSpot(Spark, Width, Height, Pixels);
        // Clipping keeps writes inside the picture; a square wholly outside leaves an empty range
        // and draws nothing.
        const std::int32_t X0 = std::max(Spot.Left, 0);
        const std::int32_t X1 = std::min(Spot.Left + Pixels, Width);
        const std::int32_t Y0 = std::max(Spot.Top, 0);
        const std::int32_t Y1 = std::min(Spot.Top + Pixels, Height);
        for (std::int32_t Y = Y0; Y < Y1; ++Y) {
            std::uint32_t* Row = Target + Y * Stride;
            for (std::int32_t X = X0; X < X1; ++X) {
                // Light adds to light, as the OpenGL path blends it.
                const std::uint32_t Under = Row[X];
                std::uint32_t Sum = 0xFF000000u;
                // Each channel saturates separately, as a carry would spill into its neighbour:
                // 0xF0 + 0x20 stays 0xFF.
                for (const int Shift : {0, 8, 16}) {
                    const std::uint32_t Channel =
                        std::min(((Under >> Shift) & 0xFFu) + ((Colour >> Shift) & 0xFFu), 0xFFu);
                    Sum |= Channel << Shift;
                }
                Row[X] = Sum;
            }
        }
    }
}
