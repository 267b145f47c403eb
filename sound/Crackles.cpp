#include "Crackles.h"

#include <AL/al.h>
#include <algorithm>
#include <cmath>

namespace {

// The mix stays below -1 dBFS with the output limiter off; the rest is room for the mixer's
// rounding.
constexpr float Ceiling = 0.871f; // -1.2 dBFS
// Below this share of its own loudness a crackle would be lost among the others anyway.
constexpr float Audible = 0.1f;

// OpenAL Soft's stereo panning gives a mono voice at most this much in the far channel, and in
// the near one this much more for every radian off centre, up to all of it.
constexpr float FarReach = 0.6f;

} // namespace

TCrackles::TCrackles(std::uint32_t Seed) : FBank(crackle::MakeBank(Seed)) {
    FBuffers.resize(FBank.size());
    alGenBuffers(static_cast<ALsizei>(FBuffers.size()), FBuffers.data());
    for (std::size_t I = 0; I < FBank.size(); ++I)
        alBufferData(FBuffers[I], AL_FORMAT_MONO16, FBank[I].Samples.data(),
                     static_cast<ALsizei>(FBank[I].Samples.size() * sizeof(std::int16_t)),
                     crackle::Rate);
    alGenSources(static_cast<ALsizei>(Voices), FSources.data());
    // Placed around the listener at a fixed distance, so only their angle tells.
    for (std::uint32_t Source : FSources) {
        alSourcei(Source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(Source, AL_ROLLOFF_FACTOR, 0.0f);
    }
}

TCrackles::~TCrackles() {
    Stop();
    // Deleted before the context goes, so OpenAL reports nothing left alive.
    alDeleteSources(static_cast<ALsizei>(Voices), FSources.data());
    alDeleteBuffers(static_cast<ALsizei>(FBuffers.size()), FBuffers.data());
}

void TCrackles::Stop() {
    FRunning = false;
    alSourceStopv(static_cast<ALsizei>(Voices), FSources.data());
}

void TCrackles::SetGain(float Gain) {
    FGain = Gain;
    for (std::size_t Voice = 0; Voice < Voices; ++Voice)
        alSourcef(FSources[Voice], AL_GAIN, Gain * FScales[Voice]);
}

void TCrackles::SetBedPeak(float Left, float Right) {
    FBedPeak = {Left, Right};
}

bool TCrackles::Play(float Size, float Place, std::uint32_t Draw) {
    if (!FRunning)
        return false;
    // What the bed and the crackles still sounding can add to each channel from now on, at
    // full volume: the rest is this one's to take.
    std::array<float, 2> Load = FBedPeak;
    std::size_t Free = Voices;
    for (std::size_t Voice = 0; Voice < Voices; ++Voice) {
        ALint State = AL_STOPPED;
        alGetSourcei(FSources[Voice], AL_SOURCE_STATE, &State);
        if (State != AL_PLAYING) {
            Free = std::min(Free, Voice);
            continue;
        }
        ALint Offset = 0;
        alGetSourcei(FSources[Voice], AL_SAMPLE_OFFSET, &Offset);
        const float Tail =
            FBank[FClips[Voice]].TailPeak(static_cast<std::size_t>(Offset)) * FScales[Voice];
        Load[0] += Tail * FReach[Voice][0];
        Load[1] += Tail * FReach[Voice][1];
    }
    // Every voice busy: this one is lost in the others.
    if (Free == Voices)
        return false;

    std::size_t Clip = crackle::PickClip(Size, Draw);
    // The same clip twice running would be heard as one sound repeated.
    if (Clip == FLastClip)
        Clip = crackle::PickClip(Size, Draw + 1);
    const double Angle = crackle::PanAngle(Place);
    const float Near = std::min(1.0f, FarReach + static_cast<float>(std::abs(Angle)));
    const std::array<float, 2> Reach =
        Angle < 0 ? std::array{Near, FarReach} : std::array{FarReach, Near};
    const float Peak = FBank[Clip].Peak();
    float Scale = 1.0f;
    for (int Ch = 0; Ch < 2; ++Ch)
        if (Peak * Reach[Ch] > 0.0f)
            Scale = std::min(Scale, (Ceiling - Load[Ch]) / (Peak * Reach[Ch]));
    if (Scale < Audible)
        return false;

    const std::uint32_t Source = FSources[Free];
    FClips[Free] = Clip;
    FScales[Free] = Scale;
    FReach[Free] = Reach;
    FLastClip = Clip;
    alSourcei(Source, AL_BUFFER, static_cast<ALint>(FBuffers[Clip]));
    alSource3f(Source, AL_POSITION, static_cast<float>(std::sin(Angle)), 0.0f,
               static_cast<float>(-std::cos(Angle)));
    alSourcef(Source, AL_GAIN, FGain * Scale);
    alSourcePlay(Source);
    return true;
}
