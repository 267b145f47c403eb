/*
 * Measures sound held as doubles, mostly to judge loops: the seam, peaks, spectrum, loudness and
 * crackles. pcm16Channel turns raw bytes into one vector per channel, and the measures read such
 * vectors as spans. Biquads carry state from sample to sample, so a pass over new sound starts
 * with fresh ones and runs in time order. The FFT serves both the averaged spectrum and the colour
 * of single crackles, and quantile sums up scattered values. measureSeam, welchSpectrum and
 * loudness throw on too little sound, while measureCrackles returns its default figures.
 */
#include "FireSoundAnalysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <stdexcept>

namespace firesound {

namespace {

// The terms the three filter designs below share. For 1000 Hz at a rate of 48000 and q of 0.7071,
// w0 is about 0.1309 radians a sample and alpha about 0.0923.
struct Prototype {
    double w0;
    double cosW0;
    double alpha;
};

Prototype prototype(double freq, double q, double rate) {
    const double w0 = 2.0 * std::numbers::pi * freq / rate;
    return {w0, std::cos(w0), std::sin(w0) / (2.0 * q)};
}

// Dividing everything by a0 makes the leading feedback coefficient 1, so the filter need not keep
// it.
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
            // The fraction is 0.25, 0.5 or 0.75, so t is never zero and the sinc needs no special
            // case. It stays within 15.75 either way, inside the window's reach of 16.
            const double t = frac - j;
            const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            const double u = std::numbers::pi * t / HalfTaps;
            const double window = 0.42 + 0.5 * std::cos(u) + 0.08 * std::cos(2.0 * u);
            const double tap = sinc * window;
            k[static_cast<std::size_t>(j + HalfTaps - 1)] = tap;
            sum += tap;
        }
        // Cutting the sinc short leaves the sum slightly off 1; without this a constant signal
        // would change level between samples.
        for (double& tap : k)
            tap /= sum;
    }
    return kernels;
}

// The block must not be empty, as its size is the divisor.
double rms(std::span<const double> block) {
    double sum = 0.0;
    for (double v : block)
        sum += v * v;
    return std::sqrt(sum / static_cast<double>(block.size()));
}

// In-place radix-2 FFT; the size is a power of two.
void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    // Puts the elements in bit-reversed order, with j counting upwards from the top bit: for eight
    // elements, i of 1, 2, 3 gives j of 4, 2, 6.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Each pair is met twice, and swapping on one of the meetings only keeps it from being
        // swapped back.
        if (i < j)
            std::swap(a[i], a[j]);
    }
    // Joins neighbouring transforms of half the length into one of length len, until a single one
    // spans the whole array. Both inputs are read before either place is overwritten, which is
    // what lets it work in place.
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

bool powerOfTwo(std::size_t n) {
    // A power of two has a single bit set, which n - 1 clears: 8 & 7 is 0, but 6 & 5 is 4. Size 1
    // is refused as well.
    return n >= 2 && (n & (n - 1)) == 0;
}

// Power-weighted mean frequency of the bins between lo and hi.
double centroid(std::span<const double> power, double binHz, double lo, double hi) {
    double weighted = 0.0, total = 0.0;
    // The range takes in lo but not hi. Equal power at 1000 and 3000 Hz gives 2000; no power in
    // the range gives 0.
    for (std::size_t k = 0; k < power.size(); ++k) {
        const double f = static_cast<double>(k) * binHz;
        if (f >= lo && f < hi) {
            weighted += f * power[k];
            total += power[k];
        }
    }
    return total > 0.0 ? weighted / total : 0.0;
}

// The two stages of the K-weighting filter, designed for any rate from the analog prototype.
std::array<Biquad, 2> kWeighting(double rate) {
    std::array<Biquad, 2> stages;
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        // The tangent makes up for the way the bilinear transform bends the frequency axis, so the
        // corner stays at f0 at any rate.
        const double k = std::tan(std::numbers::pi * f0 / rate);
        // Decibels to an amplitude factor: about 4 dB becomes about 1.585, the gain this shelf
        // gives high frequencies.
        const double vh = std::pow(10.0, gainDb / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        Biquad& f = stages[0];
        f.b0 = (vh + vb * k / q + k * k) / a0;
        f.b1 = 2.0 * (k * k - vh) / a0;
        f.b2 = (vh - vb * k / q + k * k) / a0;
        f.a1 = 2.0 * (k * k - 1.0) / a0;
        f.a2 = (1.0 - k / q + k * k) / a0;
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(std::numbers::pi * f0 / rate);
        const double a0 = 1.0 + k / q + k * k;
        Biquad& f = stages[1];
        f.b0 = 1.0;
        f.b1 = -2.0;
        f.b2 = 1.0;
        f.a1 = 2.0 * (k * k - 1.0) / a0;
        f.a2 = (1.0 - k / q + k * k) / a0;
    }
    return stages;
}

} // namespace

Biquad Biquad::lowPass(double freq, double q, double rate) {
    // The numerator and denominator both sum to 2 - 2 cos(w0), so a constant signal passes with
    // gain 1.
    const Prototype p = prototype(freq, q, rate);
    const double b = (1.0 - p.cosW0) / 2.0;
    return normalised(b, 2.0 * b, b, 1.0 + p.alpha, -2.0 * p.cosW0, 1.0 - p.alpha);
}

Biquad Biquad::highPass(double freq, double q, double rate) {
    // The numerator sums to zero, which blocks a constant signal, while at half the sample rate
    // the gain is 1.
    const Prototype p = prototype(freq, q, rate);
    const double b = (1.0 + p.cosW0) / 2.0;
    return normalised(b, -2.0 * b, b, 1.0 + p.alpha, -2.0 * p.cosW0, 1.0 - p.alpha);
}

Biquad Biquad::bandPass(double freq, double q, double rate) {
    // Scaling by alpha makes the gain 1 at freq itself, whatever the q; a constant signal is
    // blocked.
    const Prototype p = prototype(freq, q, rate);
    return normalised(p.alpha, 0.0, -p.alpha, 1.0 + p.alpha, -2.0 * p.cosW0, 1.0 - p.alpha);
}

// Picks one channel out of interleaved little-endian 16-bit frames. Channels must be positive and
// channel counts from 0 below it; an incomplete frame at the end is dropped.
std::vector<double> pcm16Channel(std::span<const unsigned char> bytes, int channels, int channel) {
    const std::size_t frameBytes = 2 * static_cast<std::size_t>(channels);
    const std::size_t frames = bytes.size() / frameBytes;
    std::vector<double> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t at = i * frameBytes + 2 * static_cast<std::size_t>(channel);
        // The detour through 16 bits restores the sign: bytes 00 80 become -32768 and so -1.0,
        // while FF 7F gives just under 1.0.
        const auto raw = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        out[i] = static_cast<std::int16_t>(raw) / 32768.0;
    }
    return out;
}

// Finds the highest level between the samples as well as on them, by interpolating three points
// after each sample. The sound is taken as a loop, so points near the end draw on samples from the
// start.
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

// Full scale, 1.0, is 0 dB and 0.5 is about -6.02; zero gives minus infinity, so measureSeam adds
// a floor first.
double toDecibels(double amplitude) {
    return 20.0 * std::log10(amplitude);
}

// Reorders the caller's vector, so pass a copy where the order matters. Between two ranks it
// interpolates: for 1, 2, 3, 4 and q of 0.5, pos is 1.5 and the result 2.5.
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
    // nth_element leaves nothing smaller behind the chosen place, so the smallest value there is
    // the next in rank.
    const double b =
        *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(lower) + 1, values.end());
    return a + (b - a) * (pos - static_cast<double>(lower));
}

// Compares what happens where the loop's end meets its start with what is usual inside it, once as
// steps in the low band and once as level jumps in the high band.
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

    // Two rounds in a row put the seam at index n, with the filters already running when they
    // reach it.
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
        // Offsets are added and not subtracted because the indices are unsigned. Steps between the
        // seam's reach and the guard count for neither side.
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
    // At 48000 samples a second and n of 48000, width is 480 and settle 4800, so 90 windows lie
    // before the seam and 100 after. The first starts at 4800 and window 90 exactly at n.
    const std::size_t before = (n - settle) / width;
    const std::size_t after = n / width;
    std::vector<double> levels;
    levels.reserve(before + after);
    for (std::size_t w = 0; w < before + after; ++w) {
        const std::size_t start = n - before * width + w * width;
        levels.push_back(rms(std::span<const double>(band).subspan(start, width)));
    }
    // Keeps the ratio and its logarithm finite when a window is silent.
    const double floor = 1e-9;
    const std::size_t guardWindows = guard / width + 1;
    interior.clear();
    for (std::size_t w = 1; w < levels.size(); ++w) {
        const double jump = std::abs(toDecibels((levels[w] + floor) / (levels[w - 1] + floor)));
        // This jump is between the last window before the seam and the first one after it.
        if (w == before)
            fig.highSeamJump = jump;
        else if (w + guardWindows < before || w > before + guardWindows)
            interior.push_back(jump);
    }
    fig.highInteriorJump = quantile(interior, 0.95);
    return fig;
}

// Averages the power spectra of half-overlapping, Hann-windowed segments, which steadies the
// figures. The powers are not scaled for the segment's length or the window, so compare them only
// within one spectrum or between equal segments.
std::vector<double> welchSpectrum(std::span<const double> samples, std::size_t segment) {
    if (!powerOfTwo(segment) || samples.size() < segment)
        throw std::invalid_argument("welchSpectrum needs a power-of-two segment within the signal");
    std::vector<double> window(segment);
    for (std::size_t i = 0; i < segment; ++i)
        window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                         static_cast<double>(segment));
    // The input is real, so the upper half of the transform mirrors the lower; bins from zero to
    // half the rate suffice.
    std::vector<double> power(segment / 2 + 1, 0.0);
    std::vector<std::complex<double>> buffer(segment);
    std::size_t segments = 0;
    // An incomplete last segment is left out: 10000 samples with a segment of 4096 give starts at
    // 0, 2048 and 4096.
    for (std::size_t start = 0; start + segment <= samples.size(); start += segment / 2) {
        for (std::size_t i = 0; i < segment; ++i)
            buffer[i] = samples[start + i] * window[i];
        fft(buffer);
        for (std::size_t k = 0; k < power.size(); ++k)
            power[k] += std::norm(buffer[k]);
        ++segments;
    }
    for (double& p : power)
        p /= static_cast<double>(segments);
    return power;
}

SpectrumFigures measureSpectrum(std::span<const double> samples, int rate, std::size_t segment) {
    const std::vector<double> power = welchSpectrum(samples, segment);
    const double binHz = static_cast<double>(rate) / static_cast<double>(segment);
    std::array<double, BandCount> band{};
    double total = 0.0;
    for (std::size_t k = 0; k < power.size(); ++k) {
        const double f = static_cast<double>(k) * binHz;
        for (std::size_t b = 0; b < BandCount; ++b) {
            // A bin right on an inner edge counts for the band above it. The total takes in only
            // bins that fall in a band, so the shares are relative to that and not to the whole
            // spectrum.
            if (f >= BandEdges[b] && f < BandEdges[b + 1]) {
                band[b] += power[k];
                total += power[k];
            }
        }
    }
    SpectrumFigures fig;
    // The lower limit gives an empty band a very low figure instead of minus infinity.
    for (std::size_t b = 0; b < BandCount; ++b)
        fig.bandShareDb[b] = 10.0 * std::log10(std::max(band[b], 1e-300) / total);
    fig.centroidHz = centroid(power, binHz, BandEdges.front(), BandEdges.back());
    return fig;
}

// Correlation of the common length with the means removed: 1 for the same shape at any positive
// gain, -1 for an inverted one. A channel without variation gives 0, as there is nothing to divide
// by.
double correlation(std::span<const double> a, std::span<const double> b) {
    const std::size_t n = std::min(a.size(), b.size());
    if (n == 0)
        return 0.0;
    const double ma = dcOffset(a.first(n)), mb = dcOffset(b.first(n));
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

double loudness(std::span<const double> left, std::span<const double> right, int rate) {
    const std::size_t n = std::min(left.size(), right.size());
    // At 48000 samples a second a block is 19200 samples and a hop 4800, so neighbouring blocks
    // share three quarters.
    const auto block = static_cast<std::size_t>(0.4 * rate);
    const std::size_t hop = block / 4;
    if (n < block)
        throw std::invalid_argument("loudness needs at least 400 ms of sound");
    // Squared K-weighted samples of both channels, summed with weight 1 each.
    std::vector<double> energy(n, 0.0);
    for (std::span<const double> channel : {left, right}) {
        // New filters for each channel, or the left one's tail would leak into the right.
        std::array<Biquad, 2> k = kWeighting(rate);
        for (std::size_t i = 0; i < n; ++i) {
            const double y = k[1].process(k[0].process(channel[i]));
            energy[i] += y * y;
        }
    }
    std::vector<double> blocks;
    double sum = 0.0;
    for (std::size_t i = 0; i < block; ++i)
        sum += energy[i];
    // The sum slides along by adding the hop that enters and taking off the one that leaves. The
    // check for room comes first, so the slide does not read past the end.
    for (std::size_t start = 0;; start += hop) {
        blocks.push_back(sum / static_cast<double>(block));
        if (start + hop + block > n)
            break;
        for (std::size_t i = 0; i < hop; ++i)
            sum += energy[start + block + i] - energy[start + i];
    }
    const auto lufs = [](double meanSquare) { return -0.691 + 10.0 * std::log10(meanSquare); };
    // Averages the energies of the blocks louder than the gate, not their decibels. Testing for
    // zero first keeps silent blocks out of the logarithm.
    const auto gatedMean = [&](double gate) {
        double total = 0.0;
        std::size_t count = 0;
        for (double z : blocks) {
            if (z > 0.0 && lufs(z) > gate) {
                total += z;
                ++count;
            }
        }
        return count ? total / static_cast<double>(count) : 0.0;
    };
    // The first gate drops near-silence, and its mean sets the second, 10 below it: at a mean of
    // -20, blocks at -30 or lower no longer count. If nothing passes the first, the result is its
    // limit.
    const double absolute = gatedMean(-70.0);
    if (absolute <= 0.0)
        return -70.0;
    return lufs(gatedMean(lufs(absolute) - 10.0));
}

CrackleFigures measureCrackles(std::span<const double> samples, int rate) {
    CrackleFigures fig;
    // Windows of 5 ms, 240 samples at a rate of 48000.
    const auto width = static_cast<std::size_t>(rate / 200);
    if (samples.size() < 2 * width)
        return fig;
    // Fourth order: two Butterworth sections.
    Biquad h1 = Biquad::highPass(2000.0, 0.5411961, rate);
    Biquad h2 = Biquad::highPass(2000.0, 1.3065630, rate);
    std::vector<double> levels(samples.size() / width);
    for (std::size_t w = 0; w < levels.size(); ++w) {
        double sum = 0.0;
        for (std::size_t i = 0; i < width; ++i) {
            const double y = h2.process(h1.process(samples[w * width + i]));
            sum += y * y;
        }
        levels[w] = std::sqrt(sum / static_cast<double>(width));
    }
    // quantile reorders its input, and the levels are still needed in time order.
    std::vector<double> sorted = levels;
    // Four times the median level, about 12 dB above it, so the threshold follows the loudness of
    // the recording.
    const double threshold = 4.0 * quantile(sorted, 0.5);

    std::vector<double> sizes, colours;
    constexpr std::size_t ColourSegment = 256;
    std::vector<std::complex<double>> buffer(ColourSegment);
    std::vector<double> power(ColourSegment / 2 + 1);
    for (std::size_t w = 1; w < levels.size(); ++w) {
        // Only the rise across the threshold starts a crackle, so one lasting several windows
        // counts once, and one already sounding in the first window is not counted.
        if (!(levels[w] > threshold && levels[w - 1] <= threshold))
            continue;
        fig.onsetSeconds.push_back(static_cast<double>(w * width) / rate);
        double peak = levels[w];
        for (std::size_t e = w; e < levels.size() && levels[e] > threshold; ++e)
            peak = std::max(peak, levels[e]);
        sizes.push_back(toDecibels(peak));
        const std::size_t start = w * width;
        // A crackle too close to the end still counts, with its size, but gets no colour.
        if (start + ColourSegment <= samples.size()) {
            for (std::size_t i = 0; i < ColourSegment; ++i)
                buffer[i] = samples[start + i] *
                            (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                  ColourSegment));
            fft(buffer);
            for (std::size_t k = 0; k < power.size(); ++k)
                power[k] = std::norm(buffer[k]);
            const double c = centroid(power, static_cast<double>(rate) / ColourSegment, 2000.0,
                                      BandEdges.back());
            // Logarithms to base 2 turn ratios into octaves: centroids of 4000 and 8000 Hz lie 1
            // apart.
            if (c > 0.0)
                colours.push_back(std::log2(c));
        }
    }
    fig.perSecond =
        static_cast<double>(fig.onsetSeconds.size()) * rate / static_cast<double>(samples.size());
    if (sizes.size() >= 2) {
        std::vector<double> a = sizes, b = sizes;
        fig.sizeSpreadDb = quantile(a, 0.9) - quantile(b, 0.1);
    }
    if (colours.size() >= 2) {
        std::vector<double> a = colours, b = colours;
        fig.colourSpreadOctaves = quantile(a, 0.9) - quantile(b, 0.1);
    }
    return fig;
}

// The share of onsets that have another one a period earlier, within the tolerance. Onsets at 1, 3
// and 11 seconds with a period of 10 give one in three; those of the first period usually have no
// forerunner and lower the share.
double recurrence(std::span<const double> onsetSeconds, double periodSeconds,
                  double toleranceSeconds) {
    if (onsetSeconds.empty())
        return 0.0;
    std::size_t recurring = 0;
    for (double t : onsetSeconds) {
        const double earlier = t - periodSeconds;
        for (double u : onsetSeconds) {
            if (std::abs(u - earlier) <= toleranceSeconds) {
                ++recurring;
                // An onset counts once, however many earlier ones match.
                break;
            }
        }
    }
    return static_cast<double>(recurring) / static_cast<double>(onsetSeconds.size());
}

// Halving the sum keeps the mix within the range of its channels; the longer channel's surplus is
// dropped.
std::vector<double> monoMix(std::span<const double> left, std::span<const double> right) {
    std::vector<double> mono(std::min(left.size(), right.size()));
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5 * (left[i] + right[i]);
    return mono;
}

} // namespace firesound
