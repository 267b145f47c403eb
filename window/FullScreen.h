#pragma once

#include "CursorHide.h"

#include <QObject>

class QWidget;

// Full screen as the window manager reports it, whoever asked for it: the
// program, a key of the window manager's own, or the compositor. Quick
// requests are carried out in the window manager's own time, so the state
// follows what it reports and the next toggle goes the way the user sees.
class TFullScreen : public QObject {
    Q_OBJECT

public:
    explicit TFullScreen(QWidget* Window);

    bool Active() const { return FActive; }
    void Set(bool Value);
    void Toggle() { Set(!FActive); }
    // Called as the window's state changes.
    void FollowWindowState();

    // From each frame and each mouse movement.
    void UpdateCursor(bool FromFrame, float Seconds);
    float CursorDelay() const { return FCursor.CursorDelay(); }

signals:
    // Before the window is asked to change: the look goes with the state.
    void Changed(bool Full);

private:
    void Become(bool Full);

    QWidget* FWindow;
    bool FActive = false;
    TCursorHide FCursor;
};
