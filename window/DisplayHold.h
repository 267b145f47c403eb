#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QTimer;
class QWidget;
class QWindow;
class TDisplayInhibitor;
class TIdleInhibitor;
class TServerSaverHold;
class TWindowCover;

// Keeps the display awake while the fire is seen full screen: the session's
// inhibitor, the compositor's idle inhibitor and the X server's own saver,
// held together. Held only while the window is shown, full screen, exposed,
// not minimized and not covered, and its fire view exposed; a state that
// passes before it settles asks nothing of the services.
class TDisplayHold : public QObject {
public:
    // Burning: whether there is a fire worth keeping the display awake for
    // beyond what the window's state tells (not a screensaver's, not out).
    TDisplayHold(QWidget* Window, QWindow* View, std::function<bool()> Burning);

    // Looks again, at once when nothing changes, else once the state has
    // settled: leaving full screen passes through maximized.
    void Update();
    // What the session has been asked for.
    bool Held() const;
    // A change of state is waiting out its time.
    bool Settling() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool Wanted() const;
    void Apply();
    void UpdateLater();

    QWidget* FWindow;
    // On Wayland the fire's own surface learns first that it is out of
    // sight: its frames stop coming back.
    QPointer<QWindow> FView;
    QWindow* FPlatformWindow = nullptr;
    std::function<bool()> FBurning;
    TDisplayInhibitor* FSession;
    TIdleInhibitor* FIdle;
    TServerSaverHold* FServerSaver;
    TWindowCover* FCover;
    QTimer* FSettle;
};
