#pragma once

#include <AL/alc.h>
#include <AL/alext.h>
#include <QTest>
#include <utility>

// Nanoseconds the current context's device has mixed so far, by its own clock, which stands
// still while its mixer is stopped; -1 where it cannot tell.
inline qint64 DeviceMixedNs() {
    ALCdevice* Device = alcGetContextsDevice(alcGetCurrentContext());
    const auto DeviceClock =
        reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(Device, "alcGetInteger64vSOFT"));
    ALCint64SOFT Mixed = -1;
    if (DeviceClock)
        DeviceClock(Device, ALC_DEVICE_CLOCK_SOFT, 1, &Mixed);
    return Mixed;
}

// The mixer runs: its count moves on between two looks a fifth of a second apart. Or it has
// stopped: two such looks find the same count.
inline bool MixerRunning(bool Running) {
    qint64 Mixed = DeviceMixedNs();
    return QTest::qWaitFor(
        [&] {
            QTest::qWait(200);
            const qint64 Now = DeviceMixedNs();
            return (std::exchange(Mixed, Now) != Now) == Running;
        },
        10000);
}

inline bool MixerStopped() {
    return MixerRunning(false);
}
