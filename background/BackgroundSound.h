#pragma once

#include <cstdint>
#include <memory>

class TCrackles;
class TDevicePause;
struct ALCdevice_struct;
struct ALCcontext_struct;

// The fire sound of the background, as the window plays it: the built-in
// loop with live crackles over it, on an audio device of its own. It keeps
// no clock and no timer: its owner calls Tick() when Tick() last asked.
class TBackgroundSound {
public:
    TBackgroundSound();
    ~TBackgroundSound();
    TBackgroundSound(const TBackgroundSound&) = delete;
    TBackgroundSound& operator=(const TBackgroundSound&) = delete;

    // Opens the device and loads the loop; false without a device or a
    // loop, and the fire burns silently.
    bool Open();
    // Seconds on any steady clock, the same for Tick().
    void Play(double NowSeconds);
    // Starts the crackle that is due; returns the seconds until it wants to
    // be called again, or a negative number while nothing plays or nothing
    // can be heard.
    double Tick(double NowSeconds);
    // The loop's and the crackles' gain alike. At none the mixer stops, as
    // a silent one costs the same; a gain above none starts it again, and
    // Tick() is to be called anew.
    void SetGain(float Gain);

private:
    ALCdevice_struct* FDevice = nullptr;
    ALCcontext_struct* FContext = nullptr;
    std::uint32_t FBuffer = 0;
    std::uint32_t FSource = 0;
    std::unique_ptr<TCrackles> FCrackles;
    std::unique_ptr<TDevicePause> FPause;
};
