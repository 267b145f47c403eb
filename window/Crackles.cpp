/*
 * Uploads a bank of clips made from a seed into one OpenAL buffer each, then plays them at random
 * intervals on a small pool of sources. Start draws the first due time and arms a one-shot timer.
 * Tick plays whatever is due, draws the next interval and arms the timer again until Stop.
 */
#include "Crackles.h"

#include <AL/al.h>
#include <cmath>

TCrackles::TCrackles(std::uint32_t Seed)
    : FBank(crackle::MakeBank(Seed)), FDice(Seed ^ 0x5bd1e995u) {
    FBuffers.resize(FBank.size());
    alGenBuffers(static_cast<ALsizei>(FBuffers.size()), FBuffers.data());
    for (std::size_t I = 0; I < FBank.size(); ++I)
        alBufferData(FBuffers[I], AL_FORMAT_STEREO16, FBank[I].Samples.data(),
                     static_cast<ALsizei>(FBank[I].Samples.size() * sizeof(std::int16_t)),
                     crackle::Rate);
    alGenSources(static_cast<ALsizei>(Voices), FSources.data());
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
}

TCrackles::~TCrackles() {
    Stop();
    // Deleted before the context goes, so OpenAL reports nothing left alive.
    alDeleteSources(static_cast<ALsizei>(Voices), FSources.data());
    // Buffers go after the sources, since OpenAL refuses to delete a buffer still attached to one.
    alDeleteBuffers(static_cast<ALsizei>(FBuffers.size()), FBuffers.data());
}

void TCrackles::Start() {
    if (FRunning)
        return;
    FRunning = true;
    FClock.start();
    FNext = FDice.NextInterval();
    Schedule();
}

void TCrackles::Stop() {
    FRunning = false;
    FTimer.stop();
    alSourceStopv(static_cast<ALsizei>(Voices), FSources.data());
}

void TCrackles::SetGain(float Gain) {
    FGain = Gain;
    for (std::uint32_t Source : FSources)
        alSourcef(Source, AL_GAIN, Gain);
}

void TCrackles::Schedule() {
    const double Now = static_cast<double>(FClock.nsecsElapsed()) / 1e9;
    // Rounded up so the wait does not end short of FNext: 12.3 ms left becomes 13, and an overdue
    // time gives 0.
    FTimer.start(static_cast<int>(std::max(0.0, std::ceil((FNext - Now) * 1000.0))));
}

void TCrackles::Tick() {
    if (!FRunning)
        return;
    const double Now = static_cast<double>(FClock.nsecsElapsed()) / 1e9;
    // After a stall the missed crackles are dropped, not fired all at once.
    if (Now - FNext > 0.25)
        FNext = Now;
    while (FNext <= Now) {
        PlayOne();
        // Counted from the due time, not from Now, so timer lateness does not add up: due at 2.000
        // s, run at 2.004, an interval of 0.1 gives 2.100.
        FNext += FDice.NextInterval();
    }
    Schedule();
}

void TCrackles::PlayOne() {
    const std::size_t Clip = FDice.PickClip();
    for (std::uint32_t Source : FSources) {
        ALint State = AL_STOPPED;
        alGetSourcei(Source, AL_SOURCE_STATE, &State);
        if (State == AL_PLAYING)
            continue;
        alSourcei(Source, AL_BUFFER, static_cast<ALint>(FBuffers[Clip]));
        alSourcef(Source, AL_GAIN, FGain);
        alSourcePlay(Source);
        return;
    }
    // Every voice busy: this one is lost in the others.
}
