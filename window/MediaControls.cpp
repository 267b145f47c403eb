// The fire's sound as a media player of the desktop: the sound menu, media
// keys and playerctl mute it, set its volume, raise and quit the window.
#include "FSettings.h"

#include "MediaPlayer.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QUrl>
#include <cmath>

namespace {

const QString BusName = QStringLiteral("org.mpris.MediaPlayer2.emberlyn");

} // namespace

void TFormSettings::InitMediaControls() {
    // A screensaver's fire is no player the user controls.
    if (LaunchOptions.ScreenSaver())
        return;
    MediaPlayer =
        new TMediaPlayer({QStringLiteral("Emberlyn"), QStringLiteral("org.example.Emberlyn"),
                          QStringLiteral("Fire"), QStringLiteral("/org/example/Emberlyn/Fire"),
                          QUrl::fromLocalFile(QStringLiteral(EMBERLYN_ICON_FILE)).toString()},
                         this);
    MediaPlayer->OnPlay = [this](bool Playing) {
        MenuMute->setChecked(!Playing);
        // An inactive window stays silent, as it would after the menu's Mute.
        if (isActiveWindow())
            ApplyVolume();
    };
    MediaPlayer->OnVolume = [this](double Volume) {
        {
            // The slider's own handler would make an inactive window heard.
            const QSignalBlocker Blocker(TrackBarSoundVolume);
            TrackBarSoundVolume->setValue(static_cast<int>(std::lround(Volume * 100.0)));
        }
        if (isActiveWindow())
            ApplyVolume();
        UpdateMediaControls();
    };
    MediaPlayer->OnRaise = [this] {
        // Back as it was minimized: full screen stays full screen.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
    };
    MediaPlayer->OnQuit = [this] {
        // As Ctrl+Q, also past an open dialog.
        if (QWidget* Modal = QApplication::activeModalWidget())
            Modal->close();
        MenuQuit->trigger();
    };
    connect(MenuMute, &QAction::toggled, this, [this] { UpdateMediaControls(); });
    connect(TrackBarSoundVolume, &QSlider::valueChanged, this, [this] { UpdateMediaControls(); });
    UpdateMediaControls();
}

void TFormSettings::RegisterMediaControls() {
    if (MediaPlayer)
        MediaPlayer->Register(BusName);
}

void TFormSettings::UpdateMediaControls() {
    if (!MediaPlayer)
        return;
    MediaPlayer->SetVolume(static_cast<double>(TrackBarSoundVolume->value()) / 100.0);
    MediaPlayer->SetStatus(!Sound.SoundSource      ? TMediaPlayer::TStatus::Stopped
                           : MenuMute->isChecked() ? TMediaPlayer::TStatus::Paused
                                                   : TMediaPlayer::TStatus::Playing);
}
