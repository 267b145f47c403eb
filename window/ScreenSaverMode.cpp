// Screensaver mode: the same view, drawn into a window another program owns.
#include "FSettings.h"

#include "FlameClasses.h"
#include "MonitorFires.h"
#include "OpenGLControl.h"
#include "ScreenSaver.h"
#include "SoundPart.h"
#include "SoundTurn.h"

#include <QCoreApplication>
#include <QWindow>
#include <cmath>

namespace {

// The root's monitors in the views' coordinates, or only the one named; where the server knows
// no monitors, the whole root is one.
std::vector<TMonitorArea> RootMonitors(const TScreenSaverTarget& Target, const QString& Only,
                                       qreal Ratio, QSize Whole) {
    std::vector<TMonitorArea> Areas;
    const std::vector<TScreenMonitor> Monitors = Target.Monitors();
    for (const TScreenMonitor& Monitor : Monitors)
        if (Only.isEmpty() || Monitor.Name == Only) {
            // Rounded outwards, so a scaled monitor leaves no uncovered edge.
            const QRect& R = Monitor.Rect;
            const int Left = static_cast<int>(std::floor(R.x() / Ratio));
            const int Top = static_cast<int>(std::floor(R.y() / Ratio));
            Areas.push_back({Left, Top,
                             static_cast<int>(std::ceil((R.x() + R.width()) / Ratio)) - Left,
                             static_cast<int>(std::ceil((R.y() + R.height()) / Ratio)) - Top});
        }
    if (Monitors.empty())
        Areas.push_back({0, 0, Whole.width(), Whole.height()});
    return Areas;
}

// Which of the monitors a saver's window covers.
int32_t MonitorIndex(const TScreenSaverTarget& Target) {
    std::vector<TMonitorArea> Monitors;
    for (const TScreenMonitor& Monitor : Target.Monitors())
        Monitors.push_back(
            {Monitor.Rect.x(), Monitor.Rect.y(), Monitor.Rect.width(), Monitor.Rect.height()});
    return MonitorAt(Monitors, Target.Centre().x(), Target.Centre().y());
}

} // namespace

void TFormSettings::StartScreenSaver(TScreenSaverTarget& Target) {
    // The saved colour, as showing the window would set it; width, decay and
    // rate were set as the settings were read.
    for (QAction* Item : MenuFlame->actions())
        if (Item->isChecked() && Item->actionGroup() && Item->actionGroup()->isExclusive())
            SetColor(Item->property("Tag").toInt());
    // Silent, with no audio device open, unless asked for; then one copy
    // among those on the other monitors plays, at the saved volume.
    SoundPart->Hold();
    if (LaunchOptions.Sound) {
        SoundTurn = new TSoundTurn(this);
        SoundTurn->OnTaken = [this] { TakeSoundTurn(); };
        SoundTurn->Start();
    }

    // The saver owns the input and the cursor: clicks and keys go through
    // the view to the window below, and double clicks toggle nothing.
    OpenGLControl->OnMouseMove = nullptr;
    OpenGLControl->OnDblClick = nullptr;
    Qt::WindowFlags Flags = OpenGLControl->flags() | Qt::WindowTransparentForInput;
    // On the root window itself no window manager may frame the view.
    if (Target.IsRoot())
        Flags |= Qt::BypassWindowManagerHint;
    OpenGLControl->setFlags(Flags);
    OpenGLControl->setParent(Target.Window());
    // The saver may destroy its window, and the view's with it, at any
    // moment; the view must not draw once it has.
    Target.WatchChild(OpenGLControl->winId());
    OpenGLControl->WindowGone = [&Target] { return Target.Gone(); };
    if (Target.IsRoot()) {
        // The root spans every monitor: each gets a fire of its own.
        MonitorFires =
            new TMonitorFires(*OpenGLControl, *Flame, *LivingFire, Target.Window(), this);
        const auto Relayout = [this, &Target] {
            MonitorFires->Layout(RootMonitors(Target, LaunchOptions.Output,
                                              OpenGLControl->devicePixelRatio(),
                                              ViewSize(Target.Size())));
        };
        Relayout();
        connect(&Target, &TScreenSaverTarget::Resized, MonitorFires, Relayout);
        connect(&Target, &TScreenSaverTarget::MonitorsChanged, MonitorFires, Relayout);
    } else {
        // XScreenSaver runs a copy on each monitor, all at once: each starts its fire elsewhere
        // along the flame's sequence, the first monitor's where a single copy would.
        StartFireAlong(MonitorIndex(Target));
        FitScreenSaver(Target.Size());
        OpenGLControl->show();
        connect(&Target, &TScreenSaverTarget::Resized, this, &TFormSettings::FitScreenSaver);
    }
    connect(&Target, &TScreenSaverTarget::Destroyed, this, [this] {
        OpenGLControl->LoseWindow();
        if (MonitorFires)
            MonitorFires->LoseWindows();
        QCoreApplication::exit(0);
    });
}

QSize TFormSettings::ViewSize(QSize DeviceSize) const {
    // The target's size is in device pixels, the view's geometry is not;
    // rounded up so a scaled screen leaves no uncovered edge.
    const qreal Ratio = OpenGLControl->devicePixelRatio();
    return {static_cast<int>(std::ceil(DeviceSize.width() / Ratio)),
            static_cast<int>(std::ceil(DeviceSize.height() / Ratio))};
}

void TFormSettings::FitScreenSaver(QSize Size) {
    OpenGLControl->setGeometry(QRect(QPoint(0, 0), ViewSize(Size)));
}

void TFormSettings::TakeSoundTurn() {
    SoundPart->Open();
    ApplyVolume();
    // Taken over from a copy that ended: the fire is on the screen already,
    // or the screen is dark and shows no frame to wait for.
    if (FramePresented)
        SoundPart->Play();
    else
        SoundPart->PlayFromNextFrame();
}
