#include "SoundPlayer.h"

#include "Crackles.h"
#include "DevicePause.h"
#include "MixerName.h"
#include "WaveReader.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <random>
#include <utility>

namespace {

// Long enough for the mixer to have faded the sound to silence before it stops: stopping
// sooner would cut the sound off with a click.
constexpr double SilenceBeforePause = 0.5;

ALenum BufferFormat(const WaveFormat& Format) {
    if (Format.Channels == 2)
        return Format.BitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
    return Format.BitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
}

} // namespace

TSoundPlayer::TSoundPlayer() = default;

TSoundPlayer::~TSoundPlayer() {
    DoneSound();
}

bool TSoundPlayer::InitSound() {
    if (FContext)
        return true;
    {
        // Read by the sound server's client library as OpenAL connects.
        const TMixerName Name;
        FDevice = alcOpenDevice(nullptr);
    }
    if (!FDevice)
        return false;
    // The mix stays below full scale, as no two crackles start together, so the output limiter
    // would only delay the sound and take a quarter of the mixer's time.
    const ALCint Attributes[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
    FContext = alcCreateContext(FDevice, Attributes);
    if (!FContext || !alcMakeContextCurrent(FContext)) {
        if (FContext)
            alcDestroyContext(FContext);
        FContext = nullptr;
        alcCloseDevice(FDevice);
        FDevice = nullptr;
        return false;
    }
    FPause = std::make_unique<TDevicePause>(FDevice);
    // Their own generator, seeded afresh each run: the flame's sequence stays as it is.
    FCrackles = std::make_unique<TCrackles>(std::random_device{}());
    return true;
}

void TSoundPlayer::LoadSound(TSound& Target, const void* Image, std::int32_t Size) {
    if (!FContext)
        return;
    WaveFormat Format;
    unsigned char* Data = nullptr;
    std::int32_t DataSize = 0;
    if (!LoadWaveFromMemory(Image, Size, Format, Data, DataSize))
        return;
    alGenBuffers(1, &Target.SoundBuffer);
    alBufferData(Target.SoundBuffer, BufferFormat(Format), Data, DataSize,
                 static_cast<ALsizei>(Format.SampleRate));
    delete[] Data;
    alGenSources(1, &Target.SoundSource);
    alSourcei(Target.SoundSource, AL_BUFFER, static_cast<ALint>(Target.SoundBuffer));
    alSourcei(Target.SoundSource, AL_LOOPING, 1);
}

// The crackles belong to the fire sound and share its fate and its gain.
bool TSoundPlayer::IsFireSound(TSound Target) const {
    return FCrackles && Target.SoundSource && Target.SoundSource == FSound.SoundSource;
}

void TSoundPlayer::SetGain(float Volume, float Fade) {
    FVolume = Volume;
    FFade = Fade;
    SetSoundGain(FSound, FFade * FVolume);
}

void TSoundPlayer::SetSoundGain(TSound Target, float Gain) {
    if (!Target.SoundSource || !FContext)
        return;
    alSourcef(Target.SoundSource, AL_GAIN, Gain);
    if (!IsFireSound(Target))
        return;
    FCrackles->SetGain(Gain);
    FHeard = Gain > 0.0f;
    FSilenced = !FHeard;
    if (FHeard) {
        FSilentSince = -1.0;
        // The new gain is set first, so the mixer fades in from silence.
        FPause->Resume();
    }
}

void TSoundPlayer::PlaySound(TSound Target) {
    if (!Target.SoundSource || !FContext)
        return;
    alSourcePlay(Target.SoundSource);
    if (IsFireSound(Target))
        FCracklesDue = true;
}

void TSoundPlayer::StopSound(TSound Target) {
    if (!Target.SoundSource || !FContext)
        return;
    alSourceStop(Target.SoundSource);
    if (IsFireSound(Target)) {
        FCracklesDue = false;
        FCrackles->Stop();
    }
}

bool TSoundPlayer::Paused() const {
    return FPause && FPause->Paused();
}

double TSoundPlayer::Tick(double NowSeconds) {
    if (!FCrackles)
        return -1.0;
    if (std::exchange(FCracklesDue, false))
        FCrackles->Start(NowSeconds);
    if (FPause->Paused())
        return -1.0;
    double Wait = -1.0;
    if (FSilenced) {
        if (FSilentSince < 0)
            FSilentSince = NowSeconds;
        Wait = FSilentSince + SilenceBeforePause - NowSeconds;
        if (Wait <= 0) {
            FPause->Pause();
            return -1.0;
        }
    }
    const double Crackle = FCrackles->Tick(NowSeconds);
    if (Crackle >= 0 && (Wait < 0 || Crackle < Wait))
        Wait = Crackle;
    return Wait;
}

void TSoundPlayer::DoneSound() {
    if (!FContext)
        return;
    // The names die with the context anyway; deleting them first keeps OpenAL from reporting
    // them as leaked, and the device's output ends cleanly.
    FCrackles.reset();
    FPause.reset();
    if (FSound.SoundSource)
        alDeleteSources(1, &FSound.SoundSource);
    if (FSound.SoundBuffer)
        alDeleteBuffers(1, &FSound.SoundBuffer);
    FSound = TSound{};
    FHeard = FSilenced = false;
    FCracklesDue = false;
    FSilentSince = -1.0;
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(FContext);
    alcCloseDevice(FDevice);
    FContext = nullptr;
    FDevice = nullptr;
}
