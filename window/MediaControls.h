#pragma once

#include <QObject>

class QAction;
class QMainWindow;
class QSlider;
class TMediaPlayer;
class TSoundPart;

// The fire's sound as a media player of the desktop: the sound menu, media
// keys and playerctl mute it, set its volume, raise and quit the window.
// It acts through the window's own controls, as a user would.
class TMediaControls : public QObject {
    Q_OBJECT

public:
    struct TControls {
        QMainWindow* Window;
        QAction* Mute;
        QAction* Quit;
        QSlider* Volume;
        TSoundPart* Sound;
    };
    explicit TMediaControls(const TControls& Controls);

    // Once the remembered settings are in, so the bus never sees the
    // design's.
    void Register();

signals:
    // The sound's gain is to follow the controls again.
    void VolumeChanged();

private:
    void Update();
    void Raise();

    TControls FControls;
    TMediaPlayer* FPlayer;
    // The bus asked for a volume of nothing, which is muting: it reads back
    // as nothing until the sound is heard again.
    bool FVolumeToNothing = false;
};
