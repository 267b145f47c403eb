/*
 * Looks up the pause extension's two functions once, then lets Pause and Resume call them strictly
 * in turn, FPaused telling which is due.
 */
#include "DevicePause.h"

#include <AL/alc.h>
#include <AL/alext.h>

TDevicePause::TDevicePause(ALCdevice* Device) : FDevice(Device) {
    if (!Device || !alcIsExtensionPresent(Device, "ALC_SOFT_pause_device"))
        return;
    FPause =
        reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(Device, "alcDevicePauseSOFT"));
    FResume =
        reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(Device, "alcDeviceResumeSOFT"));
}

void TDevicePause::Pause() {
    // Without a way to resume, a paused device would stay silent.
    if (FPaused || !FPause || !FResume)
        return;
    FPause(FDevice);
    FPaused = true;
}

void TDevicePause::Resume() {
    if (!FPaused)
        return;
    FResume(FDevice);
    FPaused = false;
}
