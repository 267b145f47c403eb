#include "Crackles.h"

#include <AL/al.h>

namespace {

// How long a crackle waits for the mixer to take up the one before it.
constexpr double Retry = 0.005;

} // namespace

TCrackles::TCrackles(std::uint32_t Seed)
    : FBank(crackle::MakeBank(Seed)), FDice(Seed ^ 0x5bd1e995u) {
    FBuffers.resize(FBank.size());
    alGenBuffers(static_cast<ALsizei>(FBuffers.size()), FBuffers.data());
    for (std::size_t I = 0; I < FBank.size(); ++I)
        alBufferData(FBuffers[I], AL_FORMAT_STEREO16, FBank[I].Samples.data(),
                     static_cast<ALsizei>(FBank[I].Samples.size() * sizeof(std::int16_t)),
                     crackle::Rate);
    alGenSources(static_cast<ALsizei>(Voices), FSources.data());
}

TCrackles::~TCrackles() {
    Stop();
    // Deleted before the context goes, so OpenAL reports nothing left alive.
    alDeleteSources(static_cast<ALsizei>(Voices), FSources.data());
    alDeleteBuffers(static_cast<ALsizei>(FBuffers.size()), FBuffers.data());
}

void TCrackles::Start(double NowSeconds) {
    if (FRunning)
        return;
    FRunning = true;
    FLast = Voices;
    FNext = NowSeconds + FDice.NextInterval();
}

void TCrackles::Stop() {
    FRunning = false;
    alSourceStopv(static_cast<ALsizei>(Voices), FSources.data());
}

void TCrackles::SetGain(float Gain) {
    FGain = Gain;
    for (std::uint32_t Source : FSources)
        alSourcef(Source, AL_GAIN, Gain);
}

double TCrackles::Tick(double NowSeconds) {
    if (!FRunning)
        return -1.0;
    if (FNext > NowSeconds)
        return FNext - NowSeconds;
    // Two crackles begun in one mixer update peak together and can overload the mix: this
    // one waits until the mixer has played into the one before.
    if (!LastStartHeard())
        return Retry;
    PlayOne();
    FNext += FDice.NextInterval();
    // After a stall the crackles it missed are dropped, not fired one after another.
    if (FNext <= NowSeconds)
        FNext = NowSeconds + FDice.NextInterval();
    return FNext - NowSeconds;
}

bool TCrackles::LastStartHeard() const {
    if (FLast >= Voices)
        return true;
    ALint State = AL_STOPPED, Offset = 0;
    alGetSourcei(FSources[FLast], AL_SOURCE_STATE, &State);
    alGetSourcei(FSources[FLast], AL_SAMPLE_OFFSET, &Offset);
    return State != AL_PLAYING || Offset > 0;
}

void TCrackles::PlayOne() {
    const std::size_t Clip = FDice.PickClip();
    for (std::size_t Voice = 0; Voice < Voices; ++Voice) {
        ALint State = AL_STOPPED;
        alGetSourcei(FSources[Voice], AL_SOURCE_STATE, &State);
        if (State == AL_PLAYING)
            continue;
        alSourcei(FSources[Voice], AL_BUFFER, static_cast<ALint>(FBuffers[Clip]));
        alSourcef(FSources[Voice], AL_GAIN, FGain);
        alSourcePlay(FSources[Voice]);
        FLast = Voice;
        return;
    }
    // Every voice busy: this one is lost in the others.
}
