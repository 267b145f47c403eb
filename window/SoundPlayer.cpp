// The looping fire sound. Without an audio device every operation is
// skipped and the program runs silently.
#include "FSettings.h"

#include "Crackles.h"
#include "DevicePause.h"
#include "MixerName.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <QGuiApplication>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <random>

namespace {

double SecondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool SoundAvailable() {
    return alcGetCurrentContext() != nullptr;
}

// Long enough for the mixer to have faded the sound to silence before it stops: stopping
// sooner would cut the sound off with a click.
constexpr int SilenceBeforePauseMs = 500;

ALenum BufferFormat(const WaveFormat& Format) {
    if (Format.Channels == 2)
        return Format.BitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
    return Format.BitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
}

} // namespace

void TFormSettings::InitSound() {
    ALCcontext* Context = nullptr;
    {
        // Read by the sound server's client library as OpenAL connects.
        const TMixerName Name;
        ALCdevice* Device = alcOpenDevice(nullptr);
        if (!Device)
            return;
        Context = alcCreateContext(Device, nullptr);
        if (!Context) {
            alcCloseDevice(Device);
            return;
        }
    }
    alcMakeContextCurrent(Context);
    DevicePause = std::make_unique<TDevicePause>(alcGetContextsDevice(Context));
    DevicePauseTimer = new QTimer(this);
    DevicePauseTimer->setSingleShot(true);
    DevicePauseTimer->setInterval(SilenceBeforePauseMs);
    connect(DevicePauseTimer, &QTimer::timeout, this, [this] {
        DevicePause->Pause();
        CrackleTimer->stop();
    });
    // Their own generator, seeded afresh each run: the flame's sequence stays as it is.
    Crackles = new TCrackles(std::random_device{}());
    CrackleTimer = new QTimer(this);
    CrackleTimer->setSingleShot(true);
    CrackleTimer->setTimerType(Qt::PreciseTimer);
    connect(CrackleTimer, &QTimer::timeout, this, [this] { CrackleTick(); });
}

void TFormSettings::CrackleTick() {
    if (DevicePause->Paused())
        return;
    const double Next = Crackles->Tick(SecondsNow());
    if (Next >= 0)
        CrackleTimer->start(static_cast<int>(std::ceil(Next * 1000.0)));
}

void TFormSettings::LoadSound(TSound& Target) {
    if (!SoundAvailable())
        return;
    WaveFormat Format;
    unsigned char* Data = nullptr;
    std::int32_t DataSize = 0;
    if (!LoadWaveFromMemory(SoundImage, SoundImageSize, Format, Data, DataSize))
        return;
    alGenBuffers(1, &Target.SoundBuffer);
    alBufferData(Target.SoundBuffer, BufferFormat(Format), Data, DataSize,
                 static_cast<ALsizei>(Format.SampleRate));
    delete[] Data;
    alGenSources(1, &Target.SoundSource);
    alSourcei(Target.SoundSource, AL_BUFFER, static_cast<ALint>(Target.SoundBuffer));
    alSourcei(Target.SoundSource, AL_LOOPING, 1);
}

// The crackles belong to the window's own fire sound and share its fate and its gain.
bool TFormSettings::IsFireSound(TSound Target) const {
    return Crackles && Target.SoundSource && Target.SoundSource == Sound.SoundSource;
}

void TFormSettings::SetSoundGain(TSound Target, float Gain) {
    if (!Target.SoundSource || !SoundAvailable())
        return;
    alSourcef(Target.SoundSource, AL_GAIN, Gain);
    if (IsFireSound(Target)) {
        Crackles->SetGain(Gain);
        if (SoundHeard != (Gain > 0.0f)) {
            SoundHeard = Gain > 0.0f;
            UpdateMediaControls();
        }
        if (!SoundHeard) {
            if (!DevicePause->Paused() && !DevicePauseTimer->isActive())
                DevicePauseTimer->start();
        } else {
            DevicePauseTimer->stop();
            if (DevicePause->Paused()) {
                // The new gain is set first, so the mixer fades in from silence.
                DevicePause->Resume();
                if (Crackles->Running())
                    CrackleTick();
            }
        }
    }
}

void TFormSettings::PlaySound(TSound Target) {
    if (!Target.SoundSource || !SoundAvailable())
        return;
    alSourcePlay(Target.SoundSource);
    if (IsFireSound(Target)) {
        Crackles->Start(SecondsNow());
        CrackleTick();
    }
}

void TFormSettings::StopSound(TSound Target) {
    if (!Target.SoundSource || !SoundAvailable())
        return;
    alSourceStop(Target.SoundSource);
    if (IsFireSound(Target)) {
        Crackles->Stop();
        CrackleTimer->stop();
    }
}

void TFormSettings::DoneSound() {
    ALCcontext* Context = alcGetCurrentContext();
    if (!Context)
        return;
    ALCdevice* Device = alcGetContextsDevice(Context);
    // The names die with the context anyway; deleting them first keeps
    // OpenAL from reporting them as leaked.
    delete CrackleTimer;
    CrackleTimer = nullptr;
    delete DevicePauseTimer;
    DevicePauseTimer = nullptr;
    DevicePause.reset();
    delete Crackles;
    Crackles = nullptr;
    if (Sound.SoundSource)
        alDeleteSources(1, &Sound.SoundSource);
    if (Sound.SoundBuffer)
        alDeleteBuffers(1, &Sound.SoundBuffer);
    Sound = TSound{};
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Context);
    alcCloseDevice(Device);
}

void TFormSettings::ApplyVolume() {
    const float Gain =
        FadeGain *
        (MenuMute->isChecked()
             ? 0.0f
             : static_cast<float>(static_cast<double>(TrackBarSoundVolume->value()) / 100.0));
    SetSoundGain(Sound, Gain);
}

void TFormSettings::TrackBarSoundVolumeChange(QObject*) {
    ApplyVolume();
}

void TFormSettings::FormActivate(QObject*) {
    // A screensaver is never the active program; its gain is fixed at start.
    if (LaunchOptions.ScreenSaver())
        return;
    ApplyVolume();
}

void TFormSettings::FormDeactivate(QObject*) {
    if (LaunchOptions.ScreenSaver())
        return;
    SetSoundGain(Sound, 0.0f);
}
