#pragma once

struct ALCdevice_struct;

// Stops an OpenAL device's mixing while nothing can be heard, and starts it again: a silent
// mixer still costs its thread's time. The sources stand where they were while it is paused,
// so the loop goes on from there. Without the device's pause extension it mixes on as before.
class TDevicePause {
public:
    explicit TDevicePause(ALCdevice_struct* Device);

    void Pause();
    void Resume();
    bool Paused() const { return FPaused; }

private:
    ALCdevice_struct* FDevice;
    void (*FPause)(ALCdevice_struct*) = nullptr;
    void (*FResume)(ALCdevice_struct*) = nullptr;
    bool FPaused = false;
};
