// The fire's sound as a media player of the desktop: the sound menu, media
// keys and playerctl mute it, set its volume, raise and quit the window.
#include "FSettings.h"

#include "MediaPlayer.h"
#include "SoundPart.h"

#include <QApplication>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QUrl>
#include <cmath>

namespace {

const QString BusName = QStringLiteral("org.mpris.MediaPlayer2.emberlyn");

// The installed icon as a desktop finds it: beside the program first, which
// holds wherever the package was installed, then in the data directories.
// None where it is not installed at all.
QString IconUrl() {
    const QString Icon = QStringLiteral("/icons/hicolor/256x256/apps/org.example.Emberlyn.png");
    QStringList Places{QCoreApplication::applicationDirPath() + QStringLiteral("/../share")};
    Places += QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& Place : Places)
        if (const QFileInfo File(Place + Icon); File.isFile())
            return QUrl::fromLocalFile(File.canonicalFilePath()).toString();
    return {};
}

} // namespace

void TFormSettings::InitMediaControls() {
    // A screensaver's fire is no player the user controls.
    if (LaunchOptions.ScreenSaver())
        return;
    MediaPlayer = new TMediaPlayer({QStringLiteral("Emberlyn"),
                                    QStringLiteral("org.example.Emberlyn"), QStringLiteral("Fire"),
                                    QStringLiteral("/org/example/Emberlyn/Fire"), IconUrl()},
                                   this);
    MediaPlayer->OnPlay = [this](bool Playing) {
        MenuMute->setChecked(!Playing);
        // The fire is heard only from the active window: asked to play, it
        // comes forward; asked to pause, an inactive window stays silent.
        if (isActiveWindow())
            ApplyVolume();
        else if (Playing)
            MediaPlayer->OnRaise();
    };
    MediaPlayer->OnVolume = [this](double Volume) {
        // The slider's least is still heard: nothing at all is Mute, the
        // slider left where it was for Play to come back to.
        if (Volume <= 0.0) {
            MenuMute->setChecked(true);
            VolumeToNothing = true;
            ApplyVolume();
            UpdateMediaControls();
            return;
        }
        VolumeToNothing = false;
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
    connect(SoundPart, &TSoundPart::HeardChanged, this, [this] { UpdateMediaControls(); });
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
    if (!MenuMute->isChecked())
        VolumeToNothing = false;
    MediaPlayer->SetVolume(
        VolumeToNothing ? 0.0 : static_cast<double>(TrackBarSoundVolume->value()) / 100.0);
    // What is heard: muted, or silent behind the active window, is paused.
    MediaPlayer->SetStatus(!SoundPart->Loaded() ? TMediaPlayer::TStatus::Stopped
                           : SoundPart->Heard() ? TMediaPlayer::TStatus::Playing
                                                : TMediaPlayer::TStatus::Paused);
}
