#pragma once

#include "SoundPlayer.h"

#include <QObject>

class QTimer;

// The window's fire sound: the player, and the timer it asks to be called back by. The loop
// starts with the first frame on the screen and is never started again.
class TSoundPart : public QObject {
    Q_OBJECT

public:
    explicit TSoundPart(QObject* Parent = nullptr);
    ~TSoundPart() override;

    // Opens the device and loads the built-in sound; without a device the fire burns silently.
    void Open();
    // Stops the loop and closes the device.
    void Close();
    // The volume (slider and mute, or none for an inactive window) and the sleep timer's fade.
    void SetGain(float Volume, float Fade);

    // A frame is on the screen: the first one starts the loop.
    void FramePresented();
    // Frames start nothing until PlayFromNextFrame(): a screensaver waits for its turn.
    void Hold() { FStarted = true; }
    void PlayFromNextFrame() { FStarted = false; }
    void Play();

    // The loop has been started once, or is held back.
    bool Started() const { return FStarted; }
    bool Loaded() const { return FPlayer.Loaded(); }
    bool Heard() const { return FPlayer.Heard(); }
    // What the tests reach the sound through.
    TSoundPlayer& Player() { return FPlayer; }

signals:
    // The sound became heard, or silent, whether by the volume, the mute or the window.
    void HeardChanged(bool Heard);

private:
    // Calls the player back when it asked, and after anything changed.
    void Tick();

    TSoundPlayer FPlayer;
    QTimer* FTimer = nullptr;
    bool FStarted = false;
};
