#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;
class QWindow;
struct _XDisplay;

// A RandR monitor, in device pixels.
struct TScreenMonitor {
    QString Name;
    QRect Rect;
};

// The X window a screensaver hands over, watched on a connection of its own
// so its size and its end are known whatever Qt selects on it.
class TScreenSaverTarget : public QObject {
    Q_OBJECT

public:
    explicit TScreenSaverTarget(QObject* Parent = nullptr);
    ~TScreenSaverTarget() override;

    // Finds the window: the id given, else $XSCREENSAVER_WINDOW, else the
    // root window. False, with Error() saying why, when there is none.
    // Needs no application object, so a wrong id costs no start-up.
    bool Open(std::optional<unsigned long> WindowId);
    // Starts reporting changes and makes Window(); needs the application.
    void Watch();
    // A window placed in the target dies with it: a request that fails on
    // it is the first sign, ahead of the target's own DestroyNotify.
    void WatchChild(unsigned long ChildId);
    // The target, or a child watched, no longer exists: from what has been
    // heard, with the events already come in looked through for the
    // target's end, but nothing asked of the server. Cheap enough to ask
    // before every frame.
    bool Gone();

    unsigned long WindowId() const { return FWindowId; }
    bool IsRoot() const { return FRoot; }
    // In device pixels.
    QSize Size() const { return FSize; }
    // Where the window's middle was on the screen as it opened, in device pixels: a saver's
    // window shows which monitor this copy covers.
    QPoint Centre() const { return FCentre; }
    QString Error() const { return FError; }
    // The server's RandR monitors as they are now, asked of it, not of Qt, whose picture of
    // them can lag behind a change. Empty where RandR 1.5 is missing.
    std::vector<TScreenMonitor> Monitors() const;
    // The window as Qt sees it; children placed in it are deleted with it.
    QWindow* Window() const { return FWindow.get(); }

signals:
    void Resized(QSize Size);
    // Monitors were plugged in, unplugged, moved or resized; only the root reports them.
    void MonitorsChanged();
    void Destroyed();

private:
    bool Fail(const QString& Error);
    void ProcessEvents();
    void Ended();

    _XDisplay* FDisplay = nullptr;
    QSocketNotifier* FNotifier = nullptr;
    std::unique_ptr<QWindow> FWindow;
    unsigned long FWindowId = 0;
    bool FRoot = false;
    bool FProcessQueued = false;
    // The first of RandR's event numbers, or -1 where RandR 1.5 is missing; only the root
    // selects them.
    int FRandrEvents = -1;
    QSize FSize;
    QPoint FCentre;
    QString FError;
};

// X errors (a window that vanished under a request) are expected while a
// screensaver tears its windows down; they are never fatal.
void IgnoreXErrors();
