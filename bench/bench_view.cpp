// The per-frame colouring of the heat field into the texture image.
#include "FireImage.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

void BM_ConvertFlameToImage(benchmark::State& State) {
    TFlame2D Flame;
    for (int I = 0; I < 300; ++I)
        Flame.Step();
    auto Image = std::make_unique<std::uint32_t[]>(256 * 256);
    for ([[maybe_unused]] auto _ : State) {
        ConvertFlameToImage(Flame, Image.get(), 256, 256);
        benchmark::DoNotOptimize(Image.get());
        benchmark::ClobberMemory();
    }
    State.SetItemsProcessed(State.iterations() * 256 * 256);
}
BENCHMARK(BM_ConvertFlameToImage);

} // namespace
