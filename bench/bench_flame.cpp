#include "FlameClasses.h"

#include <benchmark/benchmark.h>

namespace {

// A burning flame rather than the cold start, so the benchmark sees the field the view sees.
void WarmUp(TFlame2D& flame) {
    for (int i = 0; i < 300; ++i)
        flame.Step();
}

// Items are Height x FlameWidth cells per step (256 x 254 by default): every row is written once
// across the band (the seed row twice), so items/s reads as cell updates per second.
void BM_Step(benchmark::State& state) {
    TFlame2D flame;
    WarmUp(flame);
    for ([[maybe_unused]] auto _ : state) {
        flame.Step();
        benchmark::DoNotOptimize(flame.Row(0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(flame.Height()) * flame.FlameWidth());
}
BENCHMARK(BM_Step);

// One frame at 60 fps at the default burning rate (110 steps/s): one or two steps per call.
void BM_Advance(benchmark::State& state) {
    TFlame2D flame;
    WarmUp(flame);
    for ([[maybe_unused]] auto _ : state) {
        flame.Advance(1.0f / 60.0f);
        benchmark::DoNotOptimize(flame.Row(0));
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Advance);

} // namespace
