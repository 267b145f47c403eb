// The controls of the fire sound: the volume slider, Mute, and the window's activation.
#include "FSettings.h"

#include "SoundPart.h"

void TFormSettings::ApplyVolume() {
    const float Volume =
        MenuMute->isChecked()
            ? 0.0f
            : static_cast<float>(static_cast<double>(TrackBarSoundVolume->value()) / 100.0);
    SoundPart->SetGain(Volume, FadeGain);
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
    SoundPart->SetGain(0.0f, FadeGain);
}
