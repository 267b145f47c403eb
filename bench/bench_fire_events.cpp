// What finding the fire's events, moving its sparks and painting them cost per frame, and whether a
// frame allocates: the window's default fire, with the pool of sparks kept nearly full.
#include "FireEvents.h"
#include "FireImage.h"
#include "FireSettings.h"
#include "FlameClasses.h"
#include "SparkPaint.h"
#include "Sparks.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<long> Allocations{0};

} // namespace

// Every allocation of the process is counted, so that a frame's are seen. GCC takes these
// replacements' malloc and free for a mismatch with new and delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t Size) {
    ++Allocations;
    if (void* Memory = std::malloc(Size ? Size : 1))
        return Memory;
    throw std::bad_alloc();
}
void operator delete(void* Memory) noexcept {
    std::free(Memory);
}
void operator delete(void* Memory, std::size_t) noexcept {
    std::free(Memory);
}

namespace {

constexpr float Frame = 1.0f / 60.0f;

// Burning flames a step apart, looked at in turn: every look finds a field that moved, as at
// 60 frames a second, without the flame's own steps in the figure.
constexpr std::size_t Ring = 8;

void BM_LookAndSparks(benchmark::State& State) {
    TFlame2D Flames[Ring];
    for (std::size_t F = 0; F < Ring; ++F) {
        Flames[F].SetFlameWidth(FlameWidthCells(FlameWidthSetting.Default));
        for (std::size_t I = 0; I < 300 + F; ++I)
            Flames[F].Step();
    }
    TFireEvents Events;
    TSparks Sparks;
    std::uint32_t Draw = 0;
    while (Sparks.Alive().size() < TSparks::Capacity - 20)
        Sparks.Throw(0.5f, 0.1f, 1.0f, Draw++);
    // The first look of a field size sets up its bands.
    Events.Look(Flames[0], Frame);
    std::size_t Turn = 1, Alive = 0, Found = 0;
    const long Before = Allocations;
    for ([[maybe_unused]] auto _ : State) {
        Events.Look(Flames[Turn++ % Ring], Frame);
        for (const TFireEvent& Event : Events.Events())
            Sparks.Throw(Event.Place, Event.Height, Event.Size, Event.Draw);
        Found += Events.Events().size();
        // Kept nearly full, the most the pool holds.
        while (Sparks.Alive().size() < TSparks::Capacity - 20)
            Sparks.Throw(0.5f, 0.1f, 1.0f, Draw++);
        Sparks.Advance(Frame);
        Alive += Sparks.Alive().size();
        benchmark::DoNotOptimize(Sparks.Alive().data());
        benchmark::ClobberMemory();
    }
    const long During = Allocations - Before;
    const double Frames = double(State.iterations());
    // Time per frame, against the frame's budget of 0.1 ms.
    State.counters["per_frame"] =
        benchmark::Counter(Frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["allocs/frame"] = double(During) / Frames;
    State.counters["sparks"] = double(Alive) / Frames;
    State.counters["events/frame"] = double(Found) / Frames;
}
BENCHMARK(BM_LookAndSparks);

// Painting a nearly full pool over a full-screen picture on the CPU, three pixels a spark.
void BM_PaintSparks(benchmark::State& State) {
    constexpr std::int32_t Width = 1920, Height = 1080;
    TFlame2D Flame;
    const auto Palette = OpaquePalette(Flame);
    TSparks Sparks;
    std::uint32_t Draw = 0;
    for (int I = 0; I < 40; ++I)
        Sparks.Throw(float(I) / 40, 0.1f, 1.0f, Draw++);
    Sparks.Advance(0.3f);
    std::vector<std::uint32_t> Picture(std::size_t(Width) * Height, 0xFF402010u);
    const long Before = Allocations;
    for ([[maybe_unused]] auto _ : State) {
        PaintSparks(Sparks, Palette, Picture.data(), Width, Height, Width, 3);
        benchmark::ClobberMemory();
    }
    const double Frames = double(State.iterations());
    State.counters["per_frame"] =
        benchmark::Counter(Frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["allocs/frame"] = double(Allocations - Before) / Frames;
    State.counters["sparks"] = double(Sparks.Alive().size());
}
BENCHMARK(BM_PaintSparks);

} // namespace
