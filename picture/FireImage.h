#pragma once

#include "FlameClasses.h"

#include <cstdint>

// Colours the flame's heat field into an image stored bottom-up: OpenGL
// takes the first stored row as the texture's bottom, where the field's
// last row belongs.
inline void ConvertFlameRow(const TFlame2D& Flame, std::uint32_t* Image, std::int32_t Width,
                            std::int32_t Height, std::int32_t I) {
    const auto& Palette = Flame.Palette();
    const std::int32_t* Heat = Flame.Row(Height - 1 - I);
    std::uint32_t* Out = Image + static_cast<std::ptrdiff_t>(I) * Width;
    for (std::int32_t J = 0; J < Width; ++J)
        Out[J] = Palette[Heat[J]];
}

inline void ConvertFlameToImage(const TFlame2D& Flame, std::uint32_t* Image, std::int32_t Width,
                                std::int32_t Height) {
    for (std::int32_t I = 0; I < Height; ++I)
        ConvertFlameRow(Flame, Image, Width, Height, I);
}
