#pragma once

#include <QObject>
#include <QPointer>

class QWindow;
class TOpenGLControl;
class TPowerSaving;
class TScreenBlank;
class TWindowCover;

// No frames nobody sees, and fewer while power is short; the sound goes on.
class TFrameSaving : public QObject {
    Q_OBJECT

public:
    // A screensaver draws on the blank screen itself; only a dark monitor
    // stops it.
    TFrameSaving(TOpenGLControl* View, bool ScreenSaver, QObject* Parent);

    // The screen shows nothing of the desktop: a saver is on or the monitor
    // is off.
    bool ScreenBlank() const;

signals:
    void ScreenBlankChanged();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Update();

    // Destroyed before the window goes. Held as a window, so that its
    // events while it is being destroyed compare without a cast.
    QPointer<QWindow> FView;
    // The view's own X window: covered by other windows, it shows nothing
    // even where the window around it does.
    TWindowCover* FCover;
    TScreenBlank* FBlank;
    TPowerSaving* FPower;
};
