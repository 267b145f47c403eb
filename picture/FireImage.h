#pragma once

#include "FlameClasses.h"

#include <array>
#include <cstddef>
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

// The part of the field the fire view shows, from the bottom up: the rest
// stays dark.
inline constexpr float FireTopT = 0.7f;

// The palette's colours weighed by their alpha over black, opaque, as the
// view shows each heat: for pictures that are not blended by the drawing.
inline std::array<std::uint32_t, TFlame2D::MaxHeat + 1> OpaquePalette(const TFlame2D& Flame) {
    std::array<std::uint32_t, TFlame2D::MaxHeat + 1> Result{};
    const auto& Palette = Flame.Palette();
    for (std::size_t I = 0; I < Result.size(); ++I) {
        const std::uint32_t C = Palette[I];
        const std::uint32_t Alpha = C >> 24;
        const auto Weighed = [&](int Shift) {
            return ((((C >> Shift) & 0xFFu) * Alpha + 127u) / 255u) << Shift;
        };
        Result[I] = 0xFF000000u | Weighed(16) | Weighed(8) | Weighed(0);
    }
    return Result;
}

// Colours the field's last Rows rows in the field's own order, top row
// first, with a palette such as OpaquePalette's. Stride in pixels.
inline void ConvertFlameBottomRows(const TFlame2D& Flame,
                                   const std::array<std::uint32_t, TFlame2D::MaxHeat + 1>& Palette,
                                   std::uint32_t* Image, std::int32_t Rows, std::ptrdiff_t Stride) {
    const std::int32_t Width = Flame.Width();
    const std::int32_t First = Flame.Height() - Rows;
    for (std::int32_t I = 0; I < Rows; ++I) {
        const std::int32_t* Heat = Flame.Row(First + I);
        std::uint32_t* Out = Image + I * Stride;
        for (std::int32_t J = 0; J < Width; ++J)
            Out[J] = Palette[static_cast<std::size_t>(Heat[J])];
    }
}
