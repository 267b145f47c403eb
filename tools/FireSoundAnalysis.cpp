#include "FireSoundAnalysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>

namespace firesound {

namespace {

struct Prototype {
    double w0;
    double cosW0;
    double alpha;
};

Prototype prototype(double freq, double q, double rate) {
    const double w0 = 2.0 * std::numbers::pi * freq / rate;
    return {w0, std::cos(w0), std::sin(w0) / (2.0 * q)};
}

Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    Biquad f;
    f.b0 = b0 / a0;
    f.b1 = b1 / a0;
    f.b2 = b2 / a0;
    f.a1 = a1 / a0;
    f.a2 = a2 / a0;
    return f;
}

// Taps either side of the interpolated point; 32 in all per phase.
constexpr int HalfTaps = 16;
constexpr int Oversampling = 4;

using PhaseKernel = std::array<double, 2 * HalfTaps>;

// Blackman-windowed sinc for the three in-between phases, each scaled to unity DC gain.
std::array<PhaseKernel, Oversampling - 1> interpolationKernels() {
    std::array<PhaseKernel, Oversampling - 1> kernels{};
    for (int p = 1; p < Oversampling; ++p) {
        const double frac = static_cast<double>(p) / Oversampling;
        PhaseKernel& k = kernels[static_cast<std::size_t>(p - 1)];
        double sum = 0.0;
        for (int j = -HalfTaps + 1; j <= HalfTaps; ++j) {
            const double t = frac - j;
            const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            const double u = std::numbers::pi * t / HalfTaps;
            const double window = 0.42 + 0.5 * std::cos(u) + 0.08 * std::cos(2.0 * u);
            const double tap = sinc * window;
            k[static_cast<std::size_t>(j + HalfTaps - 1)] = tap;
            sum += tap;
        }
        for (double& tap : k)
            tap /= sum;
    }
    return kernels;
}

double rms(std::span<const double> block) {
    double sum = 0.0;
    for (double v : block)
        sum += v * v;
    return std::sqrt(sum / static_cast<double>(block.size()));
}

} // namespace

Biquad Biquad::lowPass(double freq, double q, double rate) {
    const Prototype p = prototype(freq, q, rate);
    const double b = (1.0 - p.cosW0) / 2.0;
    return normalised(b, 2.0 * b, b, 1.0 + p.alpha, -2.0 * p.cosW0, 1.0 - p.alpha);
}

Biquad Biquad::highPass(double freq, double q, double rate) {
    const Prototype p = prototype(freq, q, rate);
    const double b = (1.0 + p.cosW0) / 2.0;
    return normalised(b, -2.0 * b, b, 1.0 + p.alpha, -2.0 * p.cosW0, 1.0 - p.alpha);
}

Biquad Biquad::bandPass(double freq, double q, double rate) {
    const Prototype p = prototype(freq, q, rate);
    return normalised(p.alpha, 0.0, -p.alpha, 1.0 + p.alpha, -2.0 * p.cosW0, 1.0 - p.alpha);
}

std::vector<double> pcm16Channel(std::span<const unsigned char> bytes, int channels, int channel) {
    const std::size_t frameBytes = 2 * static_cast<std::size_t>(channels);
    const std::size_t frames = bytes.size() / frameBytes;
    std::vector<double> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t at = i * frameBytes + 2 * static_cast<std::size_t>(channel);
        const auto raw = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        out[i] = static_cast<std::int16_t>(raw) / 32768.0;
    }
    return out;
}

double truePeak(std::span<const double> loop) {
    static const auto kernels = interpolationKernels();
    const std::size_t n = loop.size();
    double peak = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        peak = std::max(peak, std::abs(loop[i]));
        for (const PhaseKernel& k : kernels) {
            double v = 0.0;
            // Offsetting by whole periods keeps the index non-negative for short loops too.
            const std::size_t first = i + n * HalfTaps - (HalfTaps - 1);
            for (std::size_t m = 0; m < k.size(); ++m)
                v += loop[(first + m) % n] * k[m];
            peak = std::max(peak, std::abs(v));
        }
    }
    return peak;
}

double dcOffset(std::span<const double> samples) {
    if (samples.empty())
        return 0.0;
    double sum = 0.0;
    for (double v : samples)
        sum += v;
    return sum / static_cast<double>(samples.size());
}

double toDecibels(double amplitude) {
    return 20.0 * std::log10(amplitude);
}

double quantile(std::vector<double>& values, double q) {
    if (values.empty())
        return 0.0;
    const double pos = std::clamp(q, 0.0, 1.0) * static_cast<double>(values.size() - 1);
    const auto lower = static_cast<std::size_t>(pos);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(lower),
                     values.end());
    const double a = values[lower];
    if (lower + 1 >= values.size())
        return a;
    const double b =
        *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(lower) + 1, values.end());
    return a + (b - a) * (pos - static_cast<double>(lower));
}

SeamFigures measureSeam(std::span<const double> loop, int rate) {
    const std::size_t n = loop.size();
    const auto perSecond = static_cast<std::size_t>(rate);
    if (rate <= 0 || n < perSecond)
        throw std::invalid_argument("measureSeam needs at least one second of sound");

    // The filters start from rest; their start-up is left out of the reference.
    const std::size_t settle = perSecond / 10;
    // Whatever a click at the seam smears into stays out of the reference too.
    const std::size_t guard = perSecond / 20;
    const std::size_t seamReach = 32;

    std::vector<double> twice(2 * n);
    std::copy(loop.begin(), loop.end(), twice.begin());
    std::copy(loop.begin(), loop.end(), twice.begin() + static_cast<std::ptrdiff_t>(n));

    SeamFigures fig;

    Biquad low = Biquad::lowPass(200.0, std::numbers::sqrt2 / 2.0, rate);
    std::vector<double> interior;
    interior.reserve(2 * n);
    double previous = low.process(twice[0]);
    for (std::size_t i = 1; i < twice.size(); ++i) {
        const double y = low.process(twice[i]);
        const double step = std::abs(y - previous);
        previous = y;
        if (i + seamReach >= n && i <= n + seamReach)
            fig.lowSeamStep = std::max(fig.lowSeamStep, step);
        else if (i >= settle && (i + guard < n || i > n + guard))
            interior.push_back(step);
    }
    fig.lowInteriorStep = quantile(interior, 0.999);

    Biquad high = Biquad::highPass(1000.0, std::numbers::sqrt2 / 2.0, rate);
    std::vector<double> band(twice.size());
    for (std::size_t i = 0; i < twice.size(); ++i)
        band[i] = high.process(twice[i]);

    // Windows are laid out from the seam in both directions so that two of them meet there.
    const std::size_t width = perSecond / 100;
    const std::size_t before = (n - settle) / width;
    const std::size_t after = n / width;
    std::vector<double> levels;
    levels.reserve(before + after);
    for (std::size_t w = 0; w < before + after; ++w) {
        const std::size_t start = n - before * width + w * width;
        levels.push_back(rms(std::span<const double>(band).subspan(start, width)));
    }
    const double floor = 1e-9;
    const std::size_t guardWindows = guard / width + 1;
    interior.clear();
    for (std::size_t w = 1; w < levels.size(); ++w) {
        const double jump = std::abs(toDecibels((levels[w] + floor) / (levels[w - 1] + floor)));
        if (w == before)
            fig.highSeamJump = jump;
        else if (w + guardWindows < before || w > before + guardWindows)
            interior.push_back(jump);
    }
    fig.highInteriorJump = quantile(interior, 0.95);
    return fig;
}

} // namespace firesound
