#pragma once

#include <QObject>

// Keeps the X server's own screen saver (and the monitor's power saving it
// drives) off, as video players do, through the MIT-SCREEN-SAVER
// extension's suspension: X11 screen lockers that watch that saver hold
// off too. Does nothing on other platforms or without the extension.
class TServerSaverHold : public QObject {
public:
    explicit TServerSaverHold(QObject* Parent = nullptr) : QObject(Parent) {}
    ~TServerSaverHold() override;

    void SetHeld(bool Value);
    bool Held() const { return FHeld; }

private:
    bool FHeld = false;
};
