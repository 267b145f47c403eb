#include "BackgroundSound.h"

#include "Crackles.h"
#include "DevicePause.h"
#include "FireSound.h"
#include "MixerName.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <cstring>
#include <random>

namespace {

std::uint32_t Little(const unsigned char* At, int Bytes) {
    std::uint32_t Value = 0;
    for (int I = Bytes - 1; I >= 0; --I)
        Value = Value << 8 | At[I];
    return Value;
}

// The built-in loop's samples, read in place: its PCM format and where its
// samples are.
struct TLoop {
    ALenum Format = 0;
    ALsizei Rate = 0;
    const unsigned char* Samples = nullptr;
    ALsizei Size = 0;
};

bool ReadLoop(const unsigned char* Image, std::size_t Size, TLoop& Loop) {
    if (Size < 12 || std::memcmp(Image, "RIFF", 4) != 0 || std::memcmp(Image + 8, "WAVE", 4) != 0)
        return false;
    int Channels = 0, Bits = 0;
    std::size_t At = 12;
    while (Size - At >= 8) {
        const std::uint32_t Length = Little(Image + At + 4, 4);
        const unsigned char* Body = Image + At + 8;
        if (Length > Size - At - 8)
            return false;
        if (std::memcmp(Image + At, "fmt ", 4) == 0 && Length >= 16) {
            // Plain PCM only.
            if (Little(Body, 2) != 1)
                return false;
            Channels = int(Little(Body + 2, 2));
            Loop.Rate = ALsizei(Little(Body + 4, 4));
            Bits = int(Little(Body + 14, 2));
        } else if (std::memcmp(Image + At, "data", 4) == 0) {
            if (Channels < 1 || Channels > 2 || (Bits != 8 && Bits != 16) || Loop.Rate <= 0)
                return false;
            Loop.Format = Channels == 2 ? (Bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16)
                                        : (Bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16);
            Loop.Samples = Body;
            Loop.Size = ALsizei(Length);
            return true;
        }
        At += 8 + Length + (Length & 1);
    }
    return false;
}

} // namespace

TBackgroundSound::TBackgroundSound() = default;

TBackgroundSound::~TBackgroundSound() {
    if (!FContext)
        return;
    // Everything deleted before the context goes: OpenAL reports nothing
    // left alive, and the device's output ends cleanly.
    FCrackles.reset();
    if (FSource)
        alDeleteSources(1, &FSource);
    if (FBuffer)
        alDeleteBuffers(1, &FBuffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(FContext);
    alcCloseDevice(FDevice);
}

bool TBackgroundSound::Open() {
    TLoop Loop;
    if (!ReadLoop(FireSound, FireSoundSize, Loop))
        return false;
    {
        const TMixerName Named;
        FDevice = alcOpenDevice(nullptr);
    }
    if (!FDevice)
        return false;
    FContext = alcCreateContext(FDevice, nullptr);
    if (!FContext || !alcMakeContextCurrent(FContext)) {
        if (FContext)
            alcDestroyContext(FContext);
        FContext = nullptr;
        alcCloseDevice(FDevice);
        FDevice = nullptr;
        return false;
    }
    alGenBuffers(1, &FBuffer);
    alBufferData(FBuffer, Loop.Format, Loop.Samples, Loop.Size, Loop.Rate);
    alGenSources(1, &FSource);
    alSourcei(FSource, AL_BUFFER, static_cast<ALint>(FBuffer));
    alSourcei(FSource, AL_LOOPING, AL_TRUE);
    // Their own generator, seeded afresh each run, as the window's are.
    FCrackles = std::make_unique<TCrackles>(std::random_device{}());
    FPause = std::make_unique<TDevicePause>(FDevice);
    return true;
}

void TBackgroundSound::Play(double NowSeconds) {
    if (!FContext)
        return;
    alSourcePlay(FSource);
    FCrackles->Start(NowSeconds);
}

double TBackgroundSound::Tick(double NowSeconds) {
    return FCrackles && !FPause->Paused() ? FCrackles->Tick(NowSeconds) : -1.0;
}

void TBackgroundSound::SetGain(float Gain) {
    if (!FContext)
        return;
    alSourcef(FSource, AL_GAIN, Gain);
    FCrackles->SetGain(Gain);
    // Its gain falls to none only at the start (muted) or at the end of a
    // fade that has all but silenced it already: no click to wait out.
    if (Gain > 0.0f)
        FPause->Resume();
    else
        FPause->Pause();
}
