#include "MediaControls.h"

#include "MediaPlayer.h"
#include "SoundPart.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QSignalBlocker>
#include <QSlider>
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

TMediaControls::TMediaControls(const TControls& Controls)
    : QObject(Controls.Window), FControls(Controls),
      FPlayer(
          new TMediaPlayer({QStringLiteral("Emberlyn"), QStringLiteral("org.example.Emberlyn"),
                            tr("Fire"), QStringLiteral("/org/example/Emberlyn/Fire"), IconUrl()},
                           this)) {
    QMainWindow* Window = FControls.Window;
    FPlayer->OnPlay = [this, Window](bool Playing) {
        FControls.Mute->setChecked(!Playing);
        // The fire is heard only from the active window: asked to play, it
        // comes forward; asked to pause, an inactive window stays silent.
        if (Window->isActiveWindow())
            emit VolumeChanged();
        else if (Playing)
            Raise();
    };
    FPlayer->OnVolume = [this, Window](double Volume) {
        // The slider's least is still heard: nothing at all is Mute, the
        // slider left where it was for Play to come back to.
        if (Volume <= 0.0) {
            FControls.Mute->setChecked(true);
            FVolumeToNothing = true;
            emit VolumeChanged();
            Update();
            return;
        }
        FVolumeToNothing = false;
        {
            // The slider's own handler would make an inactive window heard.
            const QSignalBlocker Blocker(FControls.Volume);
            FControls.Volume->setValue(static_cast<int>(std::lround(Volume * 100.0)));
        }
        if (Window->isActiveWindow())
            emit VolumeChanged();
        Update();
    };
    FPlayer->OnRaise = [this] { Raise(); };
    FPlayer->OnQuit = [this] {
        // As Ctrl+Q, also past an open dialog.
        if (QWidget* Modal = QApplication::activeModalWidget())
            Modal->close();
        FControls.Quit->trigger();
    };
    connect(FControls.Sound, &TSoundPart::HeardChanged, this, [this] { Update(); });
    connect(FControls.Mute, &QAction::toggled, this, [this] { Update(); });
    connect(FControls.Volume, &QSlider::valueChanged, this, [this] { Update(); });
    Update();
}

void TMediaControls::Register() {
    FPlayer->Register(BusName);
}

void TMediaControls::Raise() {
    // Back as it was minimized: full screen stays full screen.
    QMainWindow* Window = FControls.Window;
    Window->setWindowState(Window->windowState() & ~Qt::WindowMinimized);
    Window->show();
    Window->raise();
    Window->activateWindow();
}

void TMediaControls::Update() {
    if (!FControls.Mute->isChecked())
        FVolumeToNothing = false;
    FPlayer->SetVolume(FVolumeToNothing ? 0.0
                                        : static_cast<double>(FControls.Volume->value()) / 100.0);
    // What is heard: muted, or silent behind the active window, is paused.
    const TSoundPart& Sound = *FControls.Sound;
    FPlayer->SetStatus(!Sound.Loaded() ? TMediaPlayer::TStatus::Stopped
                       : Sound.Heard() ? TMediaPlayer::TStatus::Playing
                                       : TMediaPlayer::TStatus::Paused);
}
