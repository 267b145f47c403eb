// The controls of the fire sound: the volume slider, Mute, and the window's activation.
#include "FSettings.h"

#include "FireSettings.h"
#include "SoundPart.h"

void TFormSettings::ApplyVolume() {
    SoundPart->SetGain(SoundGain(TrackBarSoundVolume->value(), MenuMute->isChecked()), FadeGain);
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
