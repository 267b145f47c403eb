#pragma once

#include <cstdint>
#include <memory>

class TCrackles;
class TDevicePause;
struct ALCdevice_struct;
struct ALCcontext_struct;

// The two OpenAL object names of a sound.
struct TSound {
    std::uint32_t SoundBuffer = 0;
    std::uint32_t SoundSource = 0;
};

// The fire sound on an audio device of its own: the built-in loop following the fire's size,
// a crackle for each of its flare-ups, a gain in two stages, and the mixer stopped while
// nothing can be heard. Without a device every call does nothing and the fire burns silently.
// It keeps no clock: its owner calls Tick() when Tick() last asked, and again after every
// other call.
class TSoundPlayer {
public:
    TSoundPlayer();
    ~TSoundPlayer();
    TSoundPlayer(const TSoundPlayer&) = delete;
    TSoundPlayer& operator=(const TSoundPlayer&) = delete;

    // Opens the default device and makes a context of it current; false without one.
    bool InitSound();
    // Reads a WAV image into a looping source; Target stays empty when it cannot be read.
    void LoadSound(TSound& Target, const void* Image, std::int32_t Size);
    // The fire sound itself, the one the crackles, the stages and the pause go with.
    void LoadSound(const void* Image, std::int32_t Size) { LoadSound(FSound, Image, Size); }
    void SetSoundGain(TSound Target, float Gain);
    void PlaySound(TSound Target);
    void StopSound(TSound Target);
    // Deletes everything it made, then the context, and closes the device.
    void DoneSound();

    // The fire sound's gain is the volume's (slider, mute, an inactive window) times the fade's.
    void SetGain(float Volume, float Fade);

    // A flare-up's crackle, started at the mixer's next update: louder and fuller from a bigger
    // one, placed from left (0) to right (1). Draw picks the clip. Does nothing unless the fire
    // sound plays.
    void Crackle(float Size, float Place, std::uint32_t Draw);
    // The bed follows the fire: Size (0 out .. 1 a full fire) sets its level below the volume's
    // ceiling, Flicker (0 steady .. 1 lively) its brightness.
    void FollowFire(float Size, float Flicker);

    // Seconds on any steady clock. Stops the mixer once the sound has been silent a while;
    // returns the seconds until it wants to be called again, or a negative number while it
    // waits for nothing.
    double Tick(double NowSeconds);

    const TSound& Sound() const { return FSound; }
    // The bed's level as heard: the volume's ceiling times the fade times the fire's share.
    // The source's own gain is the first two alone; the fire's goes through its filter.
    float BedLevel() const { return FGiven * FStage; }
    bool Loaded() const { return FSound.SoundSource != 0; }
    // The fire sound was last given a gain above silence.
    bool Heard() const { return FHeard; }
    // The mixer is stopped, as nothing has been heard for a while.
    bool Paused() const;
    // None without a device.
    TCrackles* Crackles() const { return FCrackles.get(); }

private:
    bool IsFireSound(TSound Target) const;
    void MakeBedFilter();

    ALCdevice_struct* FDevice = nullptr;
    ALCcontext_struct* FContext = nullptr;
    TSound FSound;
    std::unique_ptr<TCrackles> FCrackles;
    std::unique_ptr<TDevicePause> FPause;
    float FVolume = 1.0f;
    float FFade = 1.0f;
    // The gain last given to the fire sound, OpenAL's own until then.
    float FGiven = 1.0f;
    // The fire's share of the bed's gain, and the bed's treble, both as last followed.
    float FStage = 1.0f;
    float FBright = 1.0f;
    // The bed's low-pass, where the device has filters; 0 where not.
    std::uint32_t FFilter = 0;
    void (*FFilterf)(std::uint32_t, int, float) = nullptr;
    void (*FDeleteFilters)(int, const std::uint32_t*) = nullptr;
    bool FHeard = false;
    // Given a gain of none: until then it plays at OpenAL's own gain, which is heard.
    bool FSilenced = false;
    // When the sound fell silent, on the clock of Tick(); negative while it is heard or not
    // yet looked at.
    double FSilentSince = -1.0;
};
