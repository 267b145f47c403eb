#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace firesound {

constexpr int SampleRate = 22050;

// Direct form I biquad; the factories use the usual bilinear-transform designs.
struct Biquad {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    double process(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    void reset() { x1 = x2 = y1 = y2 = 0.0; }

    static Biquad lowPass(double freq, double q, double rate);
    static Biquad highPass(double freq, double q, double rate);
    // Unity gain at the centre, whatever the Q.
    static Biquad bandPass(double freq, double q, double rate);
};

// One channel of interleaved 16-bit little-endian PCM, full scale = 1.0.
std::vector<double> pcm16Channel(std::span<const unsigned char> bytes, int channels, int channel);

// Peak of the reconstructed waveform, 4x oversampled; the samples are one period of a loop,
// so the interpolator wraps around the ends.
double truePeak(std::span<const double> loop);
double dcOffset(std::span<const double> samples);
double toDecibels(double amplitude);

// Quantile q in [0, 1] with linear interpolation; the input is reordered.
double quantile(std::vector<double>& values, double q);

// How the loop point compares with the rest of the clip when the clip is played twice.
struct SeamFigures {
    // Largest sample step of the low band (below 200 Hz) near the loop point, and the
    // 99.9th percentile of the steps elsewhere.
    double lowSeamStep = 0.0;
    double lowInteriorStep = 0.0;
    // Change of high-band (above 1 kHz) level in dB between the 10 ms windows that meet at
    // the loop point, and the 95th percentile of such changes between adjacent windows elsewhere.
    double highSeamJump = 0.0;
    double highInteriorJump = 0.0;

    bool lowBandSeamless() const { return lowSeamStep <= lowInteriorStep; }
    bool highBandSeamless() const { return highSeamJump <= highInteriorJump; }
};

// Needs at least one second of sound; throws std::invalid_argument otherwise.
SeamFigures measureSeam(std::span<const double> loop, int rate = SampleRate);

// Octave bands from 20 Hz to 11 kHz, the last one cut short at 11 kHz.
constexpr std::array<double, 10> BandEdges{20, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 11000};
constexpr std::size_t BandCount = BandEdges.size() - 1;

// Where real fire puts each band's share, in dB: the fire sound keeps within these.
constexpr std::array<std::array<double, 2>, BandCount> BandShareLimits{{{-24.7, -5.0},
                                                                        {-23.6, -0.6},
                                                                        {-19.0, -5.9},
                                                                        {-22.3, -2.4},
                                                                        {-24.5, -8.6},
                                                                        {-24.0, -5.2},
                                                                        {-18.1, -4.0},
                                                                        {-12.7, -1.4},
                                                                        {-14.0, -2.7}}};

struct SpectrumFigures {
    // Each band's power as a share of the power from 20 Hz to 11 kHz, in dB.
    std::array<double, BandCount> bandShareDb{};
    double centroidHz = 0.0;
};

// Welch's method: Hann-windowed segments overlapping by half, power per bin 0..segment/2.
// segment must be a power of two no longer than the signal.
std::vector<double> welchSpectrum(std::span<const double> samples, std::size_t segment = 8192);
SpectrumFigures measureSpectrum(std::span<const double> samples, int rate = SampleRate,
                                std::size_t segment = 8192);

// Pearson correlation of two equally long signals.
double correlation(std::span<const double> a, std::span<const double> b);

// ITU-R BS.1770 integrated loudness of a stereo signal (K-weighted, gated), in LUFS.
double loudness(std::span<const double> left, std::span<const double> right, int rate = SampleRate);

// Crackles as heard: the 5 ms RMS of the band above 2 kHz rising above four times its median.
struct CrackleFigures {
    std::vector<double> onsetSeconds;
    double perSecond = 0.0;
    // Spread of the crackles' peak levels (90th over 10th percentile) in dB, and of their
    // spectral centroids (90th over 10th percentile) in octaves.
    double sizeSpreadDb = 0.0;
    double colourSpreadOctaves = 0.0;
};
CrackleFigures measureCrackles(std::span<const double> samples, int rate = SampleRate);

// Share of onsets that follow an earlier onset by one period, give or take the tolerance.
double recurrence(std::span<const double> onsetSeconds, double periodSeconds,
                  double toleranceSeconds = 0.011);

// Interleaving-free mono mix (L+R)/2.
std::vector<double> monoMix(std::span<const double> left, std::span<const double> right);

} // namespace firesound
