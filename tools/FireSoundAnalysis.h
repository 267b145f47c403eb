#pragma once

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

} // namespace firesound
