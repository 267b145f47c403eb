#include "CrackleSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace crackle {

namespace {

// The standard distributions differ between libraries; this keeps the clips the same.
class TRandom {
public:
    explicit TRandom(std::uint32_t Seed) : FEngine(Seed) {}
    double Uniform() { return static_cast<double>(FEngine()) / 4294967296.0; }
    double Uniform(double Lo, double Hi) { return Lo + (Hi - Lo) * Uniform(); }
    double LogUniform(double Lo, double Hi) { return Lo * std::pow(Hi / Lo, Uniform()); }

private:
    std::mt19937 FEngine;
};

// A resonator with unity gain at its centre.
struct TBandPass {
    double B0, A1, A2;
    double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;

    TBandPass(double Freq, double Q) {
        const double W0 = 2.0 * std::numbers::pi * Freq / Rate;
        const double Alpha = std::sin(W0) / (2.0 * Q);
        const double A0 = 1.0 + Alpha;
        B0 = Alpha / A0;
        A1 = -2.0 * std::cos(W0) / A0;
        A2 = (1.0 - Alpha) / A0;
    }
    double Process(double X) {
        const double Y = B0 * (X - X2) - A1 * Y1 - A2 * Y2;
        X2 = X1;
        X1 = X;
        Y2 = Y1;
        Y1 = Y;
        return Y;
    }
};

TClip MakeClip(TRandom& Rnd, std::size_t Index) {
    // From small ticks to big pops in the bank's order. Each clip draws its size from its own
    // slice of the range, so that every bank has the same spread of them.
    const double Size =
        std::pow((static_cast<double>(Index) + Rnd.Uniform()) / static_cast<double>(BankSize), 0.9);
    const double PeakDb = -18.0 + 16.0 * Size;
    // Bigger pops last longer and now and then ring low; ticks are short and bright.
    const double Excitation = Rate * Rnd.LogUniform(0.001, 0.003 + 0.010 * Size);
    const double Centre = Rnd.Uniform() < 0.1 + 0.1 * Size ? Rnd.LogUniform(500.0, 2000.0)
                                                           : Rnd.LogUniform(2000.0, 9000.0);
    const double Q = Rnd.LogUniform(2.0, 10.0);
    const double Overtone = std::min(10000.0, Centre * Rnd.Uniform(1.3, 2.4));
    const double OvertoneWeight = Rnd.Uniform(0.0, 0.7);
    const double Ring = 10.0 * Q / (std::numbers::pi * Centre);
    const auto Frames = static_cast<std::size_t>(Excitation + Rate * std::min(Ring, 0.1));

    TBandPass Body(Centre, Q), Upper(Overtone, Q);
    std::vector<double> Mono(Frames);
    double Peak = 0;
    for (std::size_t I = 0; I < Frames; ++I) {
        const double T = static_cast<double>(I) / Excitation;
        const double Noise = Rnd.Uniform(-1.0, 1.0);
        const double X = T < 1.0 ? Noise * (1.0 - T) : 0.0;
        Mono[I] = Body.Process(X) + OvertoneWeight * Upper.Process(X);
    }
    // The last 2 ms fade out, so that a clip cut short of its ringing ends without a click.
    const std::size_t Fade = std::min<std::size_t>(Frames, Rate / 500);
    for (std::size_t I = 0; I < Fade; ++I)
        Mono[Frames - 1 - I] *= static_cast<double>(I) / static_cast<double>(Fade);
    // Measured once faded, as the shortest ticks fade whole: each clip's peak is its size's.
    for (double Value : Mono)
        Peak = std::max(Peak, std::abs(Value));

    const double Gain = Peak > 0 ? std::pow(10.0, PeakDb / 20.0) / Peak : 0.0;
    TClip Clip;
    Clip.Samples.resize(Frames);
    for (std::size_t I = 0; I < Frames; ++I)
        Clip.Samples[I] = static_cast<std::int16_t>(std::lround(32767.0 * Gain * Mono[I]));
    Clip.Tails.resize((Frames + TailBlock - 1) / TailBlock);
    float Loudest = 0.0f;
    for (std::size_t I = Frames; I-- > 0;) {
        Loudest = std::max(Loudest, std::abs(Clip.Samples[I] / 32768.0f));
        if (I % TailBlock == 0)
            Clip.Tails[I / TailBlock] = Loudest;
    }
    return Clip;
}

} // namespace

std::vector<TClip> MakeBank(std::uint32_t Seed) {
    TRandom Rnd(Seed);
    std::vector<TClip> Bank;
    Bank.reserve(BankSize);
    for (std::size_t I = 0; I < BankSize; ++I)
        Bank.push_back(MakeClip(Rnd, I));
    return Bank;
}

std::size_t PickClip(float Size, std::uint32_t Draw) {
    const float Clamped = std::clamp(Size, 0.0f, 1.0f);
    const auto First =
        static_cast<std::size_t>(std::lround(Clamped * static_cast<float>(BankSize - SliceSize)));
    return First + Draw % SliceSize;
}

double PanAngle(float Place) {
    return (static_cast<double>(std::clamp(Place, 0.0f, 1.0f)) - 0.5) * std::numbers::pi / 2.0;
}

} // namespace crackle
