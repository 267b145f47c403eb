#include "SoundPlayer.h"

#include "Crackles.h"
#include "DevicePause.h"
#include "MixerName.h"
#include "WaveReader.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>

namespace {

// Long enough for the mixer to have faded the sound to silence before it stops: stopping
// sooner would cut the sound off with a click.
constexpr double SilenceBeforePause = 0.5;

// The bed's level against the fire's size: half a fire is 6 dB down.
constexpr float BedExponent = 1.0f;
// The bed's treble above 5 kHz from a steady fire to a lively one.
constexpr float DarkestTreble = 0.3f;
// The most the bed's level or treble moves in one call: more would be heard as a step.
constexpr float Step = 1.12202f; // 1 dB
// Below this a level counts as none, so that a fire going out reaches silence.
constexpr float Faint = 0.001f; // -60 dB

// From one call's value towards the next, no more than a step.
float Toward(float From, float To) {
    if (To >= From)
        return std::min(To, std::max(From * Step, Faint));
    const float Next = std::max(To, From / Step);
    return Next < Faint ? To : Next;
}

// The loudest sample of each channel, full scale 1.
std::array<float, 2> PeakOf(const WaveFormat& Format, const unsigned char* Data,
                            std::int32_t DataSize) {
    std::array<float, 2> Peak{};
    const int Channels = Format.Channels == 2 ? 2 : 1;
    const int Bytes = Format.BitsPerSample == 8 ? 1 : 2;
    const std::int32_t Samples = DataSize / Bytes;
    for (std::int32_t I = 0; I < Samples; ++I) {
        float Value;
        if (Bytes == 1) {
            Value = (static_cast<float>(Data[I]) - 128.0f) / 128.0f;
        } else {
            std::int16_t Sample;
            std::memcpy(&Sample, Data + 2 * I, sizeof Sample);
            Value = static_cast<float>(Sample) / 32768.0f;
        }
        float& Loudest = Peak[static_cast<std::size_t>(Channels == 2 ? I % 2 : 0)];
        Loudest = std::max(Loudest, std::abs(Value));
    }
    if (Channels == 1)
        Peak[1] = Peak[0];
    return Peak;
}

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
    // The crackles make room for the bed and for each other below full scale, so the output
    // limiter would only delay the sound and take a quarter of the mixer's time.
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
    MakeBedFilter();
    return true;
}

// Without filters on the device the bed keeps all its treble.
void TSoundPlayer::MakeBedFilter() {
    if (!alcIsExtensionPresent(FDevice, "ALC_EXT_EFX"))
        return;
    const auto GenFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
    const auto Filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
    FFilterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
    FDeleteFilters = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
    if (!GenFilters || !Filteri || !FFilterf || !FDeleteFilters)
        return;
    alGetError();
    ALuint Filter = 0;
    GenFilters(1, &Filter);
    Filteri(Filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
    FFilterf(Filter, AL_LOWPASS_GAIN, 1.0f);
    FFilterf(Filter, AL_LOWPASS_GAINHF, 1.0f);
    if (alGetError() != AL_NO_ERROR) {
        if (Filter)
            FDeleteFilters(1, &Filter);
        return;
    }
    FFilter = Filter;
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
    if (&Target == &FSound && FCrackles) {
        const std::array<float, 2> Peak = PeakOf(Format, Data, DataSize);
        FCrackles->SetBedPeak(Peak[0], Peak[1]);
    }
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
    if (!IsFireSound(Target)) {
        alSourcef(Target.SoundSource, AL_GAIN, Gain);
        return;
    }
    FGiven = Gain;
    alSourcef(Target.SoundSource, AL_GAIN, FFilter ? Gain : Gain * FStage);
    // The crackles' own size carries the fire's.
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
        FCrackles->Start();
}

void TSoundPlayer::StopSound(TSound Target) {
    if (!Target.SoundSource || !FContext)
        return;
    alSourceStop(Target.SoundSource);
    if (IsFireSound(Target))
        FCrackles->Stop();
}

void TSoundPlayer::Crackle(float Size, float Place, std::uint32_t Draw) {
    // Started on a stopped mixer, it would be heard late, when the sound next is.
    if (!FCrackles || FSilenced || FPause->Paused())
        return;
    FCrackles->Play(Size, Place, Draw);
}

void TSoundPlayer::FollowFire(float Size, float Flicker) {
    if (!FContext || !FSound.SoundSource)
        return;
    const float Stage = Toward(FStage, std::pow(std::clamp(Size, 0.0f, 1.0f), BedExponent));
    if (!FFilter) {
        FStage = Stage;
        alSourcef(FSound.SoundSource, AL_GAIN, FGiven * FStage);
        return;
    }
    const float Bright =
        Toward(FBright, DarkestTreble + (1.0f - DarkestTreble) * std::clamp(Flicker, 0.0f, 1.0f));
    if (Stage == FStage && Bright == FBright)
        return;
    FStage = Stage;
    FBright = Bright;
    // The fire's share goes through the filter, so that the source's own gain stays the
    // volume's ceiling times the fade.
    FFilterf(FFilter, AL_LOWPASS_GAIN, FStage);
    FFilterf(FFilter, AL_LOWPASS_GAINHF, FBright);
    // A source takes its filter's settings as it is given it. A full, lively fire's bed is the
    // loop as it was made, not a filter's copy of it.
    alSourcei(FSound.SoundSource, AL_DIRECT_FILTER,
              FStage < 1.0f || FBright < 1.0f ? static_cast<ALint>(FFilter) : AL_FILTER_NULL);
}

bool TSoundPlayer::Paused() const {
    return FPause && FPause->Paused();
}

double TSoundPlayer::Tick(double NowSeconds) {
    if (!FPause || FPause->Paused() || !FSilenced)
        return -1.0;
    if (FSilentSince < 0)
        FSilentSince = NowSeconds;
    const double Wait = FSilentSince + SilenceBeforePause - NowSeconds;
    if (Wait > 0)
        return Wait;
    FPause->Pause();
    return -1.0;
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
    if (FFilter)
        FDeleteFilters(1, &FFilter);
    FFilter = 0;
    FSound = TSound{};
    FGiven = FStage = FBright = 1.0f;
    FHeard = FSilenced = false;
    FSilentSince = -1.0;
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(FContext);
    alcCloseDevice(FDevice);
    FContext = nullptr;
    FDevice = nullptr;
}
