// Synthesizes the built-in fire sound and writes it as a C++ source file holding the whole
// RIFF/WAVE image. Everything is derived from a fixed seed: a given toolchain always produces the
// same bytes.
//
// The clip loops forever, so it is built as one period of an endless signal: the noise is
// periodic, every recursive filter is run over the period until its state repeats, crackles
// that run past the end continue at the start and the slow level curves are closed circles.
//
// Usage: gen_fire_sound OUTPUT.cpp [OUTPUT.wav]

#include "FireSoundAnalysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using firesound::Biquad;
using Signal = std::vector<double>;

constexpr int Rate = firesound::SampleRate;
constexpr std::size_t Frames = 220399;
constexpr int Channels = 2;
constexpr std::uint32_t Seed = 20240917;
constexpr double TargetPeakDb = -1.5;
constexpr double Butterworth = std::numbers::sqrt2 / 2.0;

// Mix weights of the layers, each brought to unit power first. The roar carries the most power
// but sits mostly below 100 Hz, where the ear is least sensitive. The crackle layer is sparse:
// its peaks are some 30 dB above its power, so a small weight still puts the big snaps about
// 30 dB above the hiss.
constexpr double HissWeight = 0.1;
constexpr double CrackleWeight = 0.08;
constexpr double LappingWeight = 0.6;

constexpr double seconds(double s) {
    return s * Rate;
}

class Random {
public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}

    // The standard distributions differ between libraries; this keeps the bytes the same.
    double uniform() { return static_cast<double>(engine_()) / 4294967296.0; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    double logUniform(double lo, double hi) { return lo * std::pow(hi / lo, uniform()); }
    std::size_t index(std::size_t count) {
        return std::min(count - 1, static_cast<std::size_t>(uniform() * count));
    }

private:
    std::mt19937 engine_;
};

Signal whiteNoise(Random& rnd) {
    Signal s(Frames);
    for (double& v : s)
        v = rnd.uniform(-1.0, 1.0);
    return s;
}

// Part shared between the channels, part private to each: the fire is wide, not two fires.
Signal blend(const Signal& shared, const Signal& own, double sharedPart) {
    const double a = std::sqrt(sharedPart);
    const double b = std::sqrt(1.0 - sharedPart);
    Signal s(Frames);
    for (std::size_t i = 0; i < Frames; ++i)
        s[i] = a * shared[i] + b * own[i];
    return s;
}

// One period of the filter's response to the periodic input repeated forever: warm-up passes
// run until the state at the end of a period equals the state at its start.
Signal filterLoop(Biquad f, const Signal& in) {
    Signal out(in.size());
    f.reset();
    for (int pass = 0; pass < 64; ++pass) {
        const std::array<double, 4> start{f.x1, f.x2, f.y1, f.y2};
        for (std::size_t i = 0; i < in.size(); ++i)
            out[i] = f.process(in[i]);
        const std::array<double, 4> end{f.x1, f.x2, f.y1, f.y2};
        double drift = 0.0;
        for (std::size_t k = 0; k < end.size(); ++k)
            drift = std::max(drift, std::abs(end[k] - start[k]));
        if (pass > 0 && drift <= 1e-12)
            return out;
    }
    throw std::runtime_error("a filter did not settle into its loop");
}

// Slow random curve in [0, 1] closed on itself: Catmull-Rom through random points on a circle.
Signal loopCurve(Random& rnd, std::size_t points) {
    std::vector<double> p(points);
    for (double& v : p)
        v = rnd.uniform();
    Signal s(Frames);
    for (std::size_t i = 0; i < Frames; ++i) {
        const double pos = static_cast<double>(i) * static_cast<double>(points) / Frames;
        const auto k = static_cast<std::size_t>(pos);
        const double t = pos - static_cast<double>(k);
        const double y0 = p[(k + points - 1) % points];
        const double y1 = p[k % points];
        const double y2 = p[(k + 1) % points];
        const double y3 = p[(k + 2) % points];
        const double v =
            y1 + 0.5 * t *
                     (y2 - y0 +
                      t * (2.0 * y0 - 5.0 * y1 + 4.0 * y2 - y3 + t * (3.0 * (y1 - y2) + y3 - y0)));
        s[i] = std::clamp(v, 0.0, 1.0);
    }
    return s;
}

double peakOf(const Signal& s) {
    double peak = 0.0;
    for (double v : s)
        peak = std::max(peak, std::abs(v));
    return peak;
}

void scale(Signal& s, double gain) {
    for (double& v : s)
        v *= gain;
}

// Steady hiss with rare loud flare-ups: the level curve goes in at the fourth power.
Signal hiss(const Signal& noise, const Signal& curve) {
    Signal s = filterLoop(Biquad::highPass(1000.0, Butterworth, Rate), noise);
    for (std::size_t i = 0; i < Frames; ++i) {
        const double c = curve[i];
        s[i] *= 0.25 + 0.75 * c * c * c * c;
    }
    return s;
}

struct Crackle {
    std::size_t start;
    double length; // samples of excitation
    double centre; // Hz
    double q;
    double amplitude;
    double pan; // 0 = left, 1 = right
};

Crackle randomCrackle(Random& rnd, bool big) {
    Crackle c{};
    c.start = rnd.index(Frames);
    c.length = seconds(big ? rnd.logUniform(0.001, 0.030) : rnd.logUniform(0.001, 0.010));
    // Mostly bright snaps, now and then a low pop.
    c.centre = 100.0 * std::pow(100.0, std::pow(rnd.uniform(), 0.6));
    c.q = rnd.logUniform(2.0, 8.0);
    // Low pops are rarer and softer than bright snaps.
    const double tilt = std::pow(std::min(1.0, c.centre / 1500.0), 0.75);
    c.amplitude = tilt * (big ? rnd.uniform(0.5, 1.0) : rnd.logUniform(0.02, 0.15));
    c.pan = rnd.uniform();
    return c;
}

std::vector<Crackle> crackleEvents(Random& rnd) {
    const double duration = static_cast<double>(Frames) / Rate;
    std::vector<Crackle> events;
    const auto bigCount = static_cast<std::size_t>(std::lround(2.0 * duration));
    for (std::size_t e = 0; e < bigCount; ++e) {
        const Crackle head = randomCrackle(rnd, true);
        events.push_back(head);
        // Wood tends to crack in short runs.
        Crackle echo = head;
        const int followers = static_cast<int>(rnd.index(3));
        for (int f = 0; f < followers; ++f) {
            echo.start =
                (echo.start + static_cast<std::size_t>(seconds(rnd.uniform(0.008, 0.08)))) % Frames;
            echo.length = seconds(rnd.logUniform(0.001, 0.015));
            echo.centre = std::min(10000.0, echo.centre * rnd.uniform(0.7, 1.4));
            echo.amplitude *= rnd.uniform(0.3, 0.8);
            echo.pan = std::clamp(echo.pan + rnd.uniform(-0.1, 0.1), 0.0, 1.0);
            events.push_back(echo);
        }
    }
    const auto smallCount = static_cast<std::size_t>(std::lround(5.0 * duration));
    for (std::size_t e = 0; e < smallCount; ++e)
        events.push_back(randomCrackle(rnd, false));
    return events;
}

// Each crackle is a decaying noise burst rung through a resonator, scaled to its peak and
// panned; its ringing is followed until it has died away and wraps past the end of the clip.
void addCrackle(const Crackle& c, const Signal& noise, Signal& left, Signal& right) {
    Biquad f = Biquad::bandPass(c.centre, c.q, Rate);
    const double ring = 12.0 * c.q / (std::numbers::pi * c.centre);
    const auto total = static_cast<std::size_t>(c.length + std::min(seconds(ring), seconds(1.0)));
    Signal burst(total);
    for (std::size_t i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / c.length;
        const double excitation =
            t < 1.0 ? noise[(c.start + i) % Frames] * (1.0 - t) * (1.0 - t) : 0.0;
        burst[i] = f.process(excitation);
    }
    const double peak = peakOf(burst);
    if (peak <= 0.0)
        return;
    const double gl = c.amplitude / peak * std::cos(c.pan * std::numbers::pi / 2.0);
    const double gr = c.amplitude / peak * std::sin(c.pan * std::numbers::pi / 2.0);
    for (std::size_t i = 0; i < total; ++i) {
        const std::size_t at = (c.start + i) % Frames;
        left[at] += gl * burst[i];
        right[at] += gr * burst[i];
    }
}

// Low roar: noise narrowed around 30 Hz, driven into a soft clipper, DC taken out again.
Signal lapping(const Signal& noise) {
    Signal s = filterLoop(Biquad::bandPass(30.0, 3.0, Rate), noise);
    s = filterLoop(Biquad::bandPass(30.0, 3.0, Rate), s);
    double power = 0.0;
    for (double v : s)
        power += v * v;
    const double drive = 1.5 / std::sqrt(power / Frames);
    for (double& v : s)
        v = std::tanh(drive * v);
    return filterLoop(Biquad::highPass(12.0, Butterworth, Rate), s);
}

struct Layers {
    std::array<Signal, Channels> hiss;
    std::array<Signal, Channels> crackles;
    std::array<Signal, Channels> lapping;
};

Layers synthesize() {
    Random rnd(Seed);
    const Signal shared = whiteNoise(rnd);
    std::array<Signal, Channels> own;
    for (Signal& s : own)
        s = whiteNoise(rnd);

    Layers l;
    const Signal curve =
        loopCurve(rnd, static_cast<std::size_t>(std::lround(Frames / seconds(0.25))));
    for (int ch = 0; ch < Channels; ++ch) {
        l.hiss[ch] = hiss(blend(shared, own[ch], 0.2), curve);
        l.lapping[ch] = lapping(blend(shared, own[ch], 0.5));
        l.crackles[ch] = Signal(Frames, 0.0);
    }
    for (const Crackle& c : crackleEvents(rnd))
        addCrackle(c, shared, l.crackles[0], l.crackles[1]);

    // Each layer is brought to unit power so that the mix weights mean what they say.
    const auto normalise = [](std::array<Signal, Channels>& layer) {
        double power = 0.0;
        for (const Signal& s : layer)
            for (double v : s)
                power += v * v;
        const double gain = 1.0 / std::sqrt(power / (Channels * static_cast<double>(Frames)));
        for (Signal& s : layer)
            scale(s, gain);
    };
    normalise(l.hiss);
    normalise(l.crackles);
    normalise(l.lapping);
    return l;
}

std::array<Signal, Channels> mix(const Layers& l) {
    std::array<Signal, Channels> out;
    for (int ch = 0; ch < Channels; ++ch) {
        Signal& s = out[ch];
        s.resize(Frames);
        for (std::size_t i = 0; i < Frames; ++i)
            s[i] = HissWeight * l.hiss[ch][i] + CrackleWeight * l.crackles[ch][i] +
                   LappingWeight * l.lapping[ch][i];
        const double mean = firesound::dcOffset(s);
        for (double& v : s)
            v -= mean;
    }
    double peak = 0.0;
    for (const Signal& s : out)
        peak = std::max(peak, firesound::truePeak(s));
    const double gain = std::pow(10.0, TargetPeakDb / 20.0) / peak;
    for (Signal& s : out)
        scale(s, gain);
    return out;
}

void put16(std::vector<unsigned char>& b, std::uint16_t v) {
    b.push_back(static_cast<unsigned char>(v & 0xff));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

void put32(std::vector<unsigned char>& b, std::uint32_t v) {
    put16(b, static_cast<std::uint16_t>(v & 0xffff));
    put16(b, static_cast<std::uint16_t>(v >> 16));
}

void putTag(std::vector<unsigned char>& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}

std::vector<unsigned char> waveImage(const std::array<Signal, Channels>& pcm) {
    constexpr std::uint32_t blockAlign = Channels * 2;
    constexpr std::uint32_t dataSize = Frames * blockAlign;
    std::vector<unsigned char> b;
    b.reserve(44 + dataSize);
    putTag(b, "RIFF");
    put32(b, 36 + dataSize);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);
    put16(b, Channels);
    put32(b, Rate);
    put32(b, Rate * blockAlign);
    put16(b, blockAlign);
    put16(b, 16);
    putTag(b, "data");
    put32(b, dataSize);
    for (std::size_t i = 0; i < Frames; ++i) {
        for (const Signal& s : pcm) {
            const double v = std::clamp(std::round(s[i] * 32768.0), -32767.0, 32767.0);
            put16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
        }
    }
    return b;
}

// Written beside the target and renamed, so a failed run never leaves a plausible file behind.
bool writeFile(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

std::string cppSource(const std::vector<unsigned char>& image) {
    std::string text = "// Generated by gen_fire_sound. Do not edit.\n"
                       "#include \"FireSound.h\"\n\n"
                       "const unsigned char FireSound[FireSoundSize] = {\n";
    text.reserve(text.size() + image.size() * 4 + image.size() / 8);
    for (std::size_t i = 0; i < image.size(); ++i) {
        text += std::to_string(image[i]);
        text += (i % 32 == 31 || i + 1 == image.size()) ? ",\n" : ",";
    }
    text += "};\n";
    return text;
}

// Prints what the loop measures like and says whether it holds its limits.
bool report(const std::vector<unsigned char>& image) {
    const std::span<const unsigned char> data(image.begin() + 44, image.end());
    bool ok = true;
    for (int ch = 0; ch < Channels; ++ch) {
        const std::vector<double> s = firesound::pcm16Channel(data, Channels, ch);
        const double peakDb = firesound::toDecibels(firesound::truePeak(s));
        const double dc = firesound::dcOffset(s);
        const firesound::SeamFigures seam = firesound::measureSeam(s);
        std::printf("fire sound channel %d: true peak %.2f dBFS, DC %.6f FS, "
                    "seam low step %.6f (interior p99.9 %.6f), "
                    "seam high jump %.2f dB (interior p95 %.2f dB)\n",
                    ch, peakDb, dc, seam.lowSeamStep, seam.lowInteriorStep, seam.highSeamJump,
                    seam.highInteriorJump);
        ok = ok && peakDb <= -1.0 && std::abs(dc) < 0.001 && seam.lowBandSeamless() &&
             seam.highBandSeamless();
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp [OUTPUT.wav]\n", argv[0]);
        return 2;
    }
    try {
        const std::vector<unsigned char> image = waveImage(mix(synthesize()));
        // The WAV copy is for listening, wanted most when the figures are off.
        if (argc == 3 && !writeFile(argv[2], std::string(image.begin(), image.end()))) {
            std::fprintf(stderr, "gen_fire_sound: cannot write %s\n", argv[2]);
            return 1;
        }
        if (!report(image)) {
            std::fprintf(stderr, "gen_fire_sound: the sound is out of its limits\n");
            return 1;
        }
        if (!writeFile(argv[1], cppSource(image))) {
            std::fprintf(stderr, "gen_fire_sound: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_fire_sound: %s\n", e.what());
        return 1;
    }
    return 0;
}
