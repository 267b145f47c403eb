#include "ScreenSaver.h"

#include "CommandLine.h"

#include <QSocketNotifier>
#include <QWindow>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <atomic>
#include <cstdlib>

namespace {

// The windows of the one target, and whether one has been seen to be gone.
// Kept where the error handler, a plain function, can reach them.
std::atomic<unsigned long> WatchedTarget{0};
std::atomic<unsigned long> WatchedChild{0};
std::atomic<bool> WatchedGone{false};

// Requests that fail report it in their own results where it matters. One
// that names a watched window as missing is how a window destroyed under a
// request shows first: the GL driver asks a window's size before drawing,
// and takes no answer as a size.
int IgnoreXError(Display*, XErrorEvent* Error) {
    if (Error->error_code == BadWindow || Error->error_code == BadDrawable) {
        const unsigned long Id = Error->resourceid;
        if (Id != 0 && (Id == WatchedTarget.load() || Id == WatchedChild.load()))
            WatchedGone.store(true);
    }
    return 0;
}

QString HexId(unsigned long Id) {
    return QStringLiteral("0x") + QString::number(Id, 16);
}

} // namespace

void IgnoreXErrors() {
    XSetErrorHandler(IgnoreXError);
}

TScreenSaverTarget::TScreenSaverTarget(QObject* Parent) : QObject(Parent) {}

TScreenSaverTarget::~TScreenSaverTarget() {
    delete FNotifier;
    if (FDisplay)
        XCloseDisplay(FDisplay);
    WatchedTarget.store(0);
    WatchedChild.store(0);
    WatchedGone.store(false);
}

bool TScreenSaverTarget::Fail(const QString& Error) {
    FError = Error;
    return false;
}

bool TScreenSaverTarget::Open(std::optional<unsigned long> WindowId) {
    IgnoreXErrors();
    FDisplay = XOpenDisplay(nullptr);
    if (!FDisplay)
        return Fail(QStringLiteral("cannot open the X display"));
    if (WindowId) {
        FWindowId = *WindowId;
    } else if (const QString Env = qEnvironmentVariable("XSCREENSAVER_WINDOW"); !Env.isEmpty()) {
        const std::optional<unsigned long> Id = ParseWindowId(Env);
        if (!Id)
            return Fail(QStringLiteral("XSCREENSAVER_WINDOW '%1' is no window id").arg(Env));
        FWindowId = *Id;
    } else {
        FWindowId = DefaultRootWindow(FDisplay);
    }

    // Selected before the size is read, so no change slips in between; a
    // window gone by then fails the read.
    XSelectInput(FDisplay, FWindowId, StructureNotifyMask);
    XWindowAttributes Attributes;
    if (!XGetWindowAttributes(FDisplay, FWindowId, &Attributes))
        return Fail(QStringLiteral("no window %1 on the display").arg(HexId(FWindowId)));
    FRoot = Attributes.root == FWindowId;
    int RandrErrors = 0;
    int Major = 0;
    int Minor = 0;
    if (!XRRQueryExtension(FDisplay, &FRandrEvents, &RandrErrors) ||
        !XRRQueryVersion(FDisplay, &Major, &Minor) || Major < 1 || (Major == 1 && Minor < 5))
        FRandrEvents = -1;
    // The root's fires follow the monitors; a saver's window is one monitor's whatever comes.
    if (FRoot && FRandrEvents >= 0)
        XRRSelectInput(FDisplay, FWindowId,
                       RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask |
                           RROutputChangeNotifyMask);
    FSize = QSize(Attributes.width, Attributes.height);
    int X = 0;
    int Y = 0;
    ::Window Child = 0;
    if (XTranslateCoordinates(FDisplay, FWindowId, Attributes.root, 0, 0, &X, &Y, &Child))
        FCentre = QPoint(X + Attributes.width / 2, Y + Attributes.height / 2);
    WatchedTarget.store(FWindowId);
    WatchedGone.store(false);

    return true;
}

void TScreenSaverTarget::Watch() {
    // Qt sets a handler of its own when it connects.
    IgnoreXErrors();
    FWindow.reset(QWindow::fromWinId(FWindowId));
    FNotifier = new QSocketNotifier(ConnectionNumber(FDisplay), QSocketNotifier::Read);
    connect(FNotifier, &QSocketNotifier::activated, this, &TScreenSaverTarget::ProcessEvents);
    // The attribute request may have read events into the queue already.
    QMetaObject::invokeMethod(this, &TScreenSaverTarget::ProcessEvents, Qt::QueuedConnection);
}

std::vector<TScreenMonitor> TScreenSaverTarget::Monitors() const {
    std::vector<TScreenMonitor> Monitors;
    if (!FDisplay || FRandrEvents < 0)
        return Monitors;
    int Count = 0;
    XRRMonitorInfo* Infos =
        XRRGetMonitors(FDisplay, RootWindow(FDisplay, DefaultScreen(FDisplay)), True, &Count);
    for (int I = 0; I < Count; ++I) {
        char* Name = XGetAtomName(FDisplay, Infos[I].name);
        Monitors.push_back({QString::fromLocal8Bit(Name ? Name : ""),
                            QRect(Infos[I].x, Infos[I].y, Infos[I].width, Infos[I].height)});
        if (Name)
            XFree(Name);
    }
    if (Infos)
        XRRFreeMonitors(Infos);
    return Monitors;
}

void TScreenSaverTarget::WatchChild(unsigned long ChildId) {
    WatchedChild.store(ChildId);
}

bool TScreenSaverTarget::Gone() {
    if (WatchedGone.load() || !FNotifier || !FNotifier->isEnabled())
        return WatchedGone.load();
    // Its DestroyNotify may be waiting behind the frame about to be drawn.
    XEvent Event;
    if (XCheckTypedWindowEvent(FDisplay, FWindowId, DestroyNotify, &Event)) {
        WatchedGone.store(true);
        FNotifier->setEnabled(false);
        // Told from the event loop, not from inside the caller's frame.
        QMetaObject::invokeMethod(this, &TScreenSaverTarget::Ended, Qt::QueuedConnection);
    } else if (XQLength(FDisplay) > 0 && !FProcessQueued) {
        // Events the look read in no longer wake the notifier.
        FProcessQueued = true;
        QMetaObject::invokeMethod(this, &TScreenSaverTarget::ProcessEvents, Qt::QueuedConnection);
    }
    return WatchedGone.load();
}

void TScreenSaverTarget::Ended() {
    WatchedGone.store(true);
    FNotifier->setEnabled(false);
    emit Destroyed();
}

void TScreenSaverTarget::ProcessEvents() {
    FProcessQueued = false;
    // One change of layout comes as a burst of events: told once.
    bool Changed = false;
    while (XPending(FDisplay)) {
        XEvent Event;
        XNextEvent(FDisplay, &Event);
        if (Event.type == ConfigureNotify && Event.xconfigure.window == FWindowId) {
            const QSize Size(Event.xconfigure.width, Event.xconfigure.height);
            if (Size != FSize) {
                FSize = Size;
                emit Resized(Size);
            }
        } else if (Event.type == DestroyNotify && Event.xdestroywindow.window == FWindowId) {
            Ended();
            return;
        } else if (FRandrEvents >= 0 && Event.type >= FRandrEvents &&
                   Event.type <= FRandrEvents + RRNotify) {
            XRRUpdateConfiguration(&Event);
            Changed = true;
        }
    }
    if (Changed)
        emit MonitorsChanged();
}
