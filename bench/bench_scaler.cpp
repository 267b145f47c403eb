// The CPU path's scaling of the fire texture to the view, per frame.
#include "FireImage.h"
#include "FireScaler.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// The flame is warmed and coloured into the texture once, before the loop, so the figure holds
// scaling alone, on the same picture every iteration.
void BM_ScaleFire(benchmark::State& State) {
    const auto Width = static_cast<std::int32_t>(State.range(0));
    const auto Height = static_cast<std::int32_t>(State.range(1));
    const auto Kernels = static_cast<TFireScaler::TKernels>(State.range(2));
    TFlame2D Flame;
    Flame.SetUseAlpha(true);
    for (int I = 0; I < 300; ++I)
        Flame.Step();
    std::vector<std::uint32_t> Texture(256 * 256);
    ConvertFlameToImage(Flame, Texture.data(), 256, 256);
    std::vector<std::uint32_t> Picture(static_cast<std::size_t>(Width) *
                                       static_cast<std::size_t>(Height));
    TFireScaler Scaler(256, 256, 0.7f);
    Scaler.SetKernels(Kernels);
    // If the scaler did not take the kernels asked for, the run is skipped, so another set's time
    // is never reported under this argument.
    if (Scaler.Kernels() != Kernels) {
        State.SkipWithError("the processor lacks these instructions");
        return;
    }
    for ([[maybe_unused]] auto _ : State) {
        // Called every iteration with an unchanged size, so whatever that costs is part of the
        // figure.
        Scaler.Resize(Width, Height);
        Scaler.Scale(Texture.data(), Picture.data(), Width);
        // Nothing reads the picture, so these two lines keep the compiler from dropping the
        // writes.
        benchmark::DoNotOptimize(Picture.data());
        benchmark::ClobberMemory();
    }
    // Items are output pixels, 2,073,600 per iteration at 1920 x 1080, so rates compare across
    // sizes and with BM_FillFloor.
    State.SetItemsProcessed(State.iterations() * Width * Height);
}
// The last argument: 2 for the AVX-512 kernels, 1 for AVX2, 0 for plain.
BENCHMARK(BM_ScaleFire)
    ->ArgsProduct({{798}, {631}, {2, 1, 0}})
    ->ArgsProduct({{1280}, {1024}, {2, 1, 0}})
    ->ArgsProduct({{1920}, {1080}, {2, 1, 0}})
    ->ArgsProduct({{3840}, {2160}, {2, 1, 0}})
    ->Unit(benchmark::kMicrosecond);

// The scaler's floor: the same pixels written with a constant that changes
// each frame, as the floor bench writes them.
void BM_FillFloor(benchmark::State& State) {
    const auto Width = static_cast<std::int32_t>(State.range(0));
    const auto Height = static_cast<std::int32_t>(State.range(1));
    std::vector<std::uint32_t> Picture(static_cast<std::size_t>(Width) *
                                       static_cast<std::size_t>(Height));
    std::uint32_t Frame = 0;
    for ([[maybe_unused]] auto _ : State) {
        ++Frame;
        // Frame 1 gives 0xFF010101 and frame 2 0xFF020202; at 256 the carry gives 0xFF010100,
        // still opaque and different from the frame before.
        std::fill(Picture.begin(), Picture.end(), 0xFF000000u | (Frame * 0x010101u & 0xFFFFFFu));
        benchmark::DoNotOptimize(Picture.data());
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * Width * Height);
}
// The same four sizes as BM_ScaleFire, so each of its results has a floor.
BENCHMARK(BM_FillFloor)
    ->Args({798, 631})
    ->Args({1280, 1024})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMicrosecond);

} // namespace
