// Synthesizes the built-in fire sound and writes it as a C++ source file holding the whole
// RIFF/WAVE image. Everything is derived from a fixed seed: a given toolchain always produces the
// same bytes.
//
// The clip is the bed of the sound, hiss, body and roar; the player lays crackles over it live,
// so that they never come back in the same places. It loops forever, so it is built as one
// period of an endless signal: the noise is periodic, every recursive filter is run over the
// period until its state repeats and the slow level curves are closed circles.
//
// Usage: gen_fire_sound OUTPUT.cpp [OUTPUT.wav]

#include "CrackleSynth.h"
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
constexpr double Butterworth = std::numbers::sqrt2 / 2.0;

// Mix weights of the layers, each brought to unit power first, set so that the octaves share
// the power as they do in real fire: the hiss gives the brightness, body and roar keep it from
// sounding thin without booming.
constexpr double HissWeight = 0.6;
constexpr double BodyWeight = 0.4;
constexpr double RoarWeight = 0.55;
// Integrated loudness of the loop, with room left for the live crackles on top.
constexpr double TargetLoudness = -25.5;
// How much of the player's output the figures of the sound as heard are taken from.
constexpr double HeardSeconds = 30.0;
constexpr std::uint32_t HeardSeed = 7;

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

void scale(Signal& s, double gain) {
    for (double& v : s)
        v *= gain;
}

// Steady hiss that swells and settles with the flames.
Signal hiss(const Signal& noise, const Signal& curve) {
    Signal s = filterLoop(Biquad::highPass(1500.0, Butterworth, Rate), noise);
    s = filterLoop(Biquad::lowPass(9000.0, Butterworth, Rate), s);
    for (std::size_t i = 0; i < Frames; ++i) {
        const double c = curve[i];
        s[i] *= 0.6 + 0.4 * c * c;
    }
    return s;
}

// The body of the flames: noise from a few hundred hertz to about two kilohertz.
Signal body(const Signal& noise) {
    Signal s = filterLoop(Biquad::highPass(180.0, Butterworth, Rate), noise);
    return filterLoop(Biquad::lowPass(1800.0, Butterworth, Rate), s);
}

// Low roar: noise narrowed to the lowest octaves, driven into a soft clipper, DC taken out.
Signal roar(const Signal& noise) {
    Signal s = filterLoop(Biquad::lowPass(160.0, Butterworth, Rate), noise);
    s = filterLoop(Biquad::highPass(30.0, Butterworth, Rate), s);
    double power = 0.0;
    for (double v : s)
        power += v * v;
    const double drive = 1.2 / std::sqrt(power / Frames);
    for (double& v : s)
        v = std::tanh(drive * v);
    return filterLoop(Biquad::highPass(20.0, Butterworth, Rate), s);
}

struct Layers {
    std::array<Signal, Channels> hiss;
    std::array<Signal, Channels> body;
    std::array<Signal, Channels> roar;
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
        l.hiss[ch] = hiss(blend(shared, own[ch], 0.35), curve);
        l.body[ch] = body(blend(shared, own[ch], 0.5));
        l.roar[ch] = roar(blend(shared, own[ch], 0.6));
    }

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
    normalise(l.body);
    normalise(l.roar);
    return l;
}

std::array<Signal, Channels> mix(const Layers& l) {
    std::array<Signal, Channels> out;
    for (int ch = 0; ch < Channels; ++ch) {
        Signal& s = out[ch];
        s.resize(Frames);
        for (std::size_t i = 0; i < Frames; ++i)
            s[i] = HissWeight * l.hiss[ch][i] + BodyWeight * l.body[ch][i] +
                   RoarWeight * l.roar[ch][i];
        const double mean = firesound::dcOffset(s);
        for (double& v : s)
            v -= mean;
    }
    const double gain =
        std::pow(10.0, (TargetLoudness - firesound::loudness(out[0], out[1])) / 20.0);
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

// Prints the spectral, stereo and loudness figures and says whether they hold their limits.
bool reportMix(const char* name, const Signal& left, const Signal& right) {
    const Signal mono = firesound::monoMix(left, right);
    const firesound::SpectrumFigures spectrum = firesound::measureSpectrum(mono);
    bool ok = true;
    std::printf("%s: octave band shares", name);
    for (std::size_t b = 0; b < firesound::BandCount; ++b) {
        const double share = spectrum.bandShareDb[b];
        std::printf(" %g-%g Hz %.1f dB;", firesound::BandEdges[b], firesound::BandEdges[b + 1],
                    share);
        ok = ok && share >= firesound::BandShareLimits[b][0] &&
             share <= firesound::BandShareLimits[b][1];
    }
    const double correlation = firesound::correlation(left, right);
    const double lufs = firesound::loudness(left, right);
    std::printf(" centroid %.0f Hz, L/R correlation %.3f, loudness %.1f LUFS\n",
                spectrum.centroidHz, correlation, lufs);
    return ok && spectrum.centroidHz >= 2000.0 && spectrum.centroidHz <= 5000.0 &&
           correlation >= 0.2 && correlation <= 0.7 && lufs >= -26.0 && lufs <= -20.0;
}

// The loop played over and over with the player's crackles laid on it, as the player does at
// full volume, from a fixed seed: flare-ups of every size and place at random moments, now and
// then in a quick run, as a burning fire makes them.
bool reportHeard(const std::array<Signal, Channels>& loop) {
    const auto frames = static_cast<std::size_t>(HeardSeconds * Rate);
    Signal left(frames), right(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] = loop[0][i % Frames];
        right[i] = loop[1][i % Frames];
    }
    const std::vector<crackle::TClip> bank = crackle::MakeBank(HeardSeed);
    std::mt19937 events(HeardSeed);
    const auto uniform = [&] { return (static_cast<double>(events()) + 0.5) / 4294967296.0; };
    const auto interval = [&] {
        return uniform() < 0.2 ? 0.03 + 0.09 * uniform() : -std::log(uniform()) / 6.4;
    };
    for (double t = interval(); t < HeardSeconds; t += interval()) {
        const auto size = static_cast<float>(uniform());
        const double angle = crackle::PanAngle(static_cast<float>(uniform()));
        const crackle::TClip& clip = bank[crackle::PickClip(size, events())];
        // A constant-power pan, as the player's mixer places a voice.
        const double gainLeft = std::cos(angle + std::numbers::pi / 4.0);
        const double gainRight = std::sin(angle + std::numbers::pi / 4.0);
        const auto at = static_cast<std::size_t>(t * Rate);
        for (std::size_t i = 0; i < clip.Frames() && at + i < frames; ++i) {
            left[at + i] += gainLeft * clip.Samples[i] / 32768.0;
            right[at + i] += gainRight * clip.Samples[i] / 32768.0;
        }
    }
    bool ok = reportMix("fire sound as heard", left, right);
    const firesound::CrackleFigures crackles =
        firesound::measureCrackles(firesound::monoMix(left, right));
    const double recurring = firesound::recurrence(crackles.onsetSeconds, Frames / seconds(1.0));
    double peak = 0.0;
    for (const Signal* s : {&left, &right})
        for (double v : *s)
            peak = std::max(peak, std::abs(v));
    std::printf("fire sound as heard: %.2f crackles/s, sizes spread %.1f dB, colours spread %.2f "
                "octaves, %.1f %% recur one loop later, sample peak %.2f dBFS\n",
                crackles.perSecond, crackles.sizeSpreadDb, crackles.colourSpreadOctaves,
                100.0 * recurring, firesound::toDecibels(peak));
    return ok && crackles.perSecond >= 1.0 && crackles.perSecond <= 6.0 && recurring < 0.3 &&
           peak < 1.0;
}

// Prints what the loop measures like and says whether it holds its limits.
bool report(const std::vector<unsigned char>& image) {
    const std::span<const unsigned char> data(image.begin() + 44, image.end());
    bool ok = true;
    std::array<Signal, Channels> pcm;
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
        pcm[ch] = s;
    }
    ok = reportMix("fire sound loop", pcm[0], pcm[1]) && ok;
    const firesound::CrackleFigures crackles =
        firesound::measureCrackles(firesound::monoMix(pcm[0], pcm[1]));
    std::printf("fire sound loop: %.2f crackles/s of its own\n", crackles.perSecond);
    return reportHeard(pcm) && ok;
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
