// How much of the background's picture changes from one frame to the next while the fire burns:
// the flame as the default settings light it, coloured and sparked as the background's buffers
// hold it, at 60 frames a second of model time. Prints the distribution of changed rows, where
// the highest change lies, and the share of the picture the background damages.
// Usage: background_rows [seconds] [sparks: 1|0]
#include "BufferDamage.h"
#include "FireImage.h"
#include "FireSettings.h"
#include "FlameClasses.h"
#include "LivingFire.h"
#include "SparkPaint.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::int32_t Width = 256;
constexpr std::int32_t Rows = static_cast<std::int32_t>(Width * double(FireTopT) + 0.999);
constexpr float Frame = 1.0f / 60.0f;

double Percentile(std::vector<int> Values, double P) {
    std::sort(Values.begin(), Values.end());
    return Values[std::min(Values.size() - 1, std::size_t(P * double(Values.size())))];
}

void Describe(const char* Name, const std::vector<int>& Values, double Of) {
    double Sum = 0;
    for (const int V : Values)
        Sum += V;
    std::printf("%-34s mean %6.1f (%5.1f %%)  min %4.0f  median %4.0f  p90 %4.0f  max %4.0f\n",
                Name, Sum / double(Values.size()), 100 * Sum / double(Values.size()) / Of,
                Percentile(Values, 0), Percentile(Values, 0.5), Percentile(Values, 0.9),
                Percentile(Values, 1));
}

} // namespace

int main(int Argc, char** Argv) {
    const int Seconds = Argc > 1 ? std::atoi(Argv[1]) : 60;
    const bool Sparks = Argc > 2 ? std::atoi(Argv[2]) != 0 : true;
    TFlame2D Flame;
    TFireSettings Settings;
    Settings.Sparks = Sparks;
    Settings.ApplyTo(Flame);
    TLivingFire Life;
    Life.SetSparks(Sparks);
    const auto Palette = OpaquePalette(Flame);

    std::vector<std::uint32_t> Before(std::size_t(Width) * Rows), After(Before.size());
    // As the background has it.
    TBufferDamage Damage(Width, Rows, 3, 3);
    std::vector<bool> Mask(Before.size());
    std::vector<int> ChangedRows, TopChanged, ChangedPixels, SpanPixels, DamagedPixels, Rects;
    // Five seconds to light the fire fully before counting.
    const int Warm = 5 * 60, Frames = Seconds * 60;
    int Buffer = 0;
    for (int F = 0; F < Warm + Frames; ++F) {
        Flame.Advance(Frame);
        Life.Frame(Flame, Frame);
        ConvertFlameBottomRows(Flame, Palette, After.data(), Rows, Width);
        PaintSparks(Life.Sparks(), Palette, After.data(), Width, Rows, Width, 1);
        Damage.Compare(Before.data(), After.data());
        Damage.Commit(Buffer);
        Buffer = (Buffer + 1) % 3;
        if (F >= Warm) {
            int Changed = 0, Top = Rows, Pixels = 0, Spans = 0;
            for (std::int32_t Y = 0; Y < Rows; ++Y) {
                const std::uint32_t* A = Before.data() + std::ptrdiff_t(Y) * Width;
                const std::uint32_t* B = After.data() + std::ptrdiff_t(Y) * Width;
                int Left = Width, Right = -1;
                for (std::int32_t X = 0; X < Width; ++X)
                    if (A[X] != B[X]) {
                        ++Pixels;
                        Left = std::min(Left, X);
                        Right = X;
                    }
                if (Right >= 0) {
                    ++Changed;
                    Top = std::min(Top, Y);
                    Spans += Right - Left + 1;
                }
            }
            // The rectangles' union, as the compositor takes them: bands' margins overlap.
            std::fill(Mask.begin(), Mask.end(), false);
            for (const auto& Rect : Damage.Damage())
                for (std::int32_t Y = Rect.Y; Y < Rect.Y + Rect.Height; ++Y)
                    std::fill_n(Mask.begin() + Y * Width + Rect.X, Rect.Width, true);
            const int Damaged = int(std::count(Mask.begin(), Mask.end(), true));
            ChangedRows.push_back(Changed);
            TopChanged.push_back(Top);
            ChangedPixels.push_back(Pixels);
            SpanPixels.push_back(Spans);
            DamagedPixels.push_back(Damaged);
            Rects.push_back(int(Damage.Damage().size()));
        }
        std::swap(Before, After);
    }
    std::printf("%d frames at 60 fps of model time, %dx%d picture, sparks %s\n", Frames, Width,
                Rows, Sparks ? "on" : "off");
    Describe("rows changed", ChangedRows, Rows);
    Describe("highest changed row (0 = top)", TopChanged, Rows);
    Describe("pixels changed", ChangedPixels, Width * Rows);
    Describe("pixels in changed rows' spans", SpanPixels, Width * Rows);
    Describe("pixels damaged (bands, margin 3)", DamagedPixels, Width * Rows);
    Describe("damage rectangles", Rects, 1);
    int Histogram[10] = {};
    for (const int C : ChangedRows)
        ++Histogram[std::min(9, C * 10 / Rows)];
    std::printf("rows changed, share of frames:");
    for (int I = 0; I < 10; ++I)
        std::printf("  %d-%d%%: %.1f", I * 10, I * 10 + 10,
                    100.0 * Histogram[I] / double(ChangedRows.size()));
    std::printf("\n");
    return 0;
}
