#pragma once

#include "CursorHide.h"

#include <QObject>

class QTimer;
class QWidget;
class QWindow;

// Full screen as the user last chose it, or as the window manager or the
// compositor set it on their own. Requests go out one at a time: the next
// waits for the answer to the last, so quick toggles can never meet a late
// answer and go the wrong way.
class TFullScreen : public QObject {
    Q_OBJECT

public:
    explicit TFullScreen(QWidget* Window);

    bool Active() const { return FAsked; }
    void Set(bool Value);
    void Toggle() { Set(!FAsked); }

    // From each frame and each mouse movement.
    void UpdateCursor(bool FromFrame, float Seconds);
    float CursorDelay() const { return FCursor.CursorDelay(); }

signals:
    // Before the window is asked to change: the look goes with the state.
    void Changed(bool Full);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Become(bool Full);
    void Request();
    void Reported(bool Full);
    void AnswerMissing();

    QWidget* FWindow;
    QWindow* FPlatformWindow = nullptr;
    bool FAsked = false;
    // The state the window manager last reported.
    bool FReported = false;
    // A request sent and not yet answered.
    bool FWaiting = false;
    bool FWaitingFor = false;
    QTimer* FAnswer;
    TCursorHide FCursor;
};
