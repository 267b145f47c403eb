#include "MonitorFires.h"

#include "FireView.h"
#include "FlameClasses.h"
#include "LivingFire.h"
#include "OpenGLControl.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <utility>

int32_t MonitorHolding(QPoint DevicePoint) {
    std::vector<TMonitorArea> Monitors;
    for (const QScreen* Screen : QGuiApplication::screens()) {
        const QRect Rect = Screen->geometry();
        const qreal Ratio = Screen->devicePixelRatio();
        Monitors.push_back({int32_t(Rect.x() * Ratio), int32_t(Rect.y() * Ratio),
                            int32_t(Rect.width() * Ratio), int32_t(Rect.height() * Ratio)});
    }
    return MonitorAt(Monitors, DevicePoint.x(), DevicePoint.y());
}

struct TMonitorFires::TFire {
    TFlame2D Flame;
    TLivingFire Life;
    TOpenGLControl* Control = nullptr;
    std::unique_ptr<TFireView> View;
    // The control's container: the control, placed in the root, goes by itself.
    QWidget* Container = nullptr;

    ~TFire() {
        View.reset();
        Control->Settle();
        delete Control;
        delete Container;
    }
};

TMonitorFires::TMonitorFires(TOpenGLControl& Lead, const TFlame2D& LeadFlame,
                             const TLivingFire& LeadLife, QWindow* Root, QString Only,
                             std::function<QRect()> RootRect, QObject* Parent)
    : QObject(Parent), FLead(Lead), FLeadFlame(LeadFlame), FLeadLife(LeadLife), FRoot(Root),
      FOnly(std::move(Only)), FRootRect(std::move(RootRect)) {
    for (QScreen* Screen : QGuiApplication::screens())
        Watch(Screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* Screen) {
        Watch(Screen);
        LayoutLater();
    });
    // Still listed while the signal is out: laid out once it has gone.
    connect(qApp, &QGuiApplication::screenRemoved, this, &TMonitorFires::LayoutLater);
}

TMonitorFires::~TMonitorFires() = default;

QStringList TMonitorFires::Names() {
    QStringList Names;
    for (const QScreen* Screen : QGuiApplication::screens())
        Names << Screen->name();
    return Names;
}

bool TMonitorFires::Known(const QString& Name) {
    return Names().contains(Name);
}

void TMonitorFires::Watch(QScreen* Screen) {
    connect(Screen, &QScreen::geometryChanged, this, &TMonitorFires::LayoutLater);
}

void TMonitorFires::LayoutLater() {
    // A change of layout comes as several reports in a row; one layout follows them all.
    if (std::exchange(FLayoutQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FLayoutQueued = false;
            Layout();
        },
        Qt::QueuedConnection);
}

std::vector<TMonitorArea> TMonitorFires::Monitors() const {
    std::vector<TMonitorArea> Monitors;
    for (const QScreen* Screen : QGuiApplication::screens()) {
        if (!FOnly.isEmpty() && Screen->name() != FOnly)
            continue;
        const QRect Rect = Screen->geometry();
        Monitors.push_back({Rect.x(), Rect.y(), Rect.width(), Rect.height()});
    }
    return Monitors;
}

void TMonitorFires::Place(QWindow& Window, const TMonitorArea& Area) {
    Window.setGeometry(Area.X, Area.Y, Area.Width, Area.Height);
}

void TMonitorFires::Layout() {
    std::vector<TMonitorArea> Areas = FireAreas(Monitors());
    if (Areas.empty()) {
        // A named monitor unplugged burns nothing; with none known at all, the whole root.
        if (!FOnly.isEmpty() && !QGuiApplication::screens().isEmpty()) {
            Areas.push_back({0, 0, 0, 0});
        } else {
            const QRect Rect = FRootRect();
            Areas.push_back({Rect.x(), Rect.y(), Rect.width(), Rect.height()});
        }
    }
    if (Areas.front().Empty()) {
        FLead.hide();
    } else {
        Place(FLead, Areas.front());
        if (!FLead.isVisible()) {
            FLead.show();
            FLead.lower();
        }
    }
    FFires.resize(Areas.size() - 1);
    for (std::size_t I = 1; I < Areas.size(); ++I) {
        std::unique_ptr<TFire>& Fire = FFires[I - 1];
        if (!Fire) {
            Fire = std::make_unique<TFire>();
            Fire->Control = new TOpenGLControl(nullptr, FLead.Presentation());
            Fire->Container = Fire->Control->Container();
            Fire->Control->MaxFps = FLead.MaxFps;
            Fire->Control->AutoResizeViewport = true;
            Fire->Control->SetDoubleBuffered(true);
            Fire->Control->WindowGone = FLead.WindowGone;
            Fire->View =
                std::make_unique<TFireView>(*Fire->Control, Fire->Flame, Fire->Life, nullptr);
            Fire->View->Follow(FLeadFlame, FLeadLife);
            TFireView* View = Fire->View.get();
            Fire->Control->OnPaint = [View](QObject* Sender) { View->GLPaint(Sender); };
            Fire->Control->OnResize = [View](QObject* Sender) { View->GLResize(Sender); };
            Fire->Control->setFlags(FLead.flags());
            Fire->Control->setParent(FRoot);
            Place(*Fire->Control, Areas[I]);
            Fire->Control->show();
            // Below every other window, as a picture drawn on the root window is.
            Fire->Control->lower();
        } else {
            Place(*Fire->Control, Areas[I]);
        }
    }
}

void TMonitorFires::Invalidate() {
    for (const std::unique_ptr<TFire>& Fire : FFires)
        Fire->Control->Invalidate();
}

void TMonitorFires::LoseWindows() {
    for (const std::unique_ptr<TFire>& Fire : FFires)
        Fire->Control->LoseWindow();
}
