/*
 * Keeps one further fire view for each area after the first, which the lead view takes itself.
 * Layout matches the list to the monitors, building a missing fire through Light and destroying
 * surplus ones. Invalidate copies the lead's current holding state and saving rate before it asks
 * for frames. The lead view, its flame and its life are held by reference, so they must outlive
 * their use here.
 */
#include "MonitorFires.h"

#include "FireView.h"
#include "FlameClasses.h"
#include "LivingFire.h"
#include "OpenGLControl.h"

#include <QWidget>
#include <QWindow>

struct TMonitorFires::TFire {
    TFlame2D Flame;
    TLivingFire Life;
    TOpenGLControl* Control = nullptr;
    std::unique_ptr<TFireView> View;
    // The control's container: the control, placed in the root, goes by itself.
    QWidget* Container = nullptr;

    // The view goes first because it was built on references to the control, the flame and the
    // life. The container is deleted separately, since Light moved the control out of it into the
    // root.
    ~TFire() {
        View.reset();
        Control->Settle();
        delete Control;
        delete Container;
    }
};

namespace {

void Place(QWindow& Window, const TMonitorArea& Area) {
    Window.setGeometry(Area.X, Area.Y, Area.Width, Area.Height);
}

} // namespace

TMonitorFires::TMonitorFires(TOpenGLControl& Lead, const TFlame2D& LeadFlame,
                             const TLivingFire& LeadLife, QWindow* Root, QObject* Parent)
    : QObject(Parent), FLead(Lead), FLeadFlame(LeadFlame), FLeadLife(LeadLife), FRoot(Root) {}

// Defined here, where TFire is complete, because the list's unique_ptrs need its destructor.
TMonitorFires::~TMonitorFires() = default;

void TMonitorFires::Light(TFire& Fire) {
    Fire.Control = new TOpenGLControl(nullptr, FLead.Presentation());
    Fire.Container = Fire.Control->Container();
    Fire.Control->MaxFps = FLead.MaxFps;
    Fire.Control->AutoResizeViewport = true;
    Fire.Control->SetDoubleBuffered(true);
    Fire.Control->WindowGone = FLead.WindowGone;
    Fire.View = std::make_unique<TFireView>(*Fire.Control, Fire.Flame, Fire.Life, nullptr);
    Fire.View->Follow(FLeadFlame, FLeadLife);
    // The callbacks hold the view's bare address, which stays valid when the list moves its
    // pointers.
    TFireView* View = Fire.View.get();
    Fire.Control->OnPaint = [View](QObject* Sender) { View->GLPaint(Sender); };
    Fire.Control->OnResize = [View](QObject* Sender) { View->GLResize(Sender); };
    Fire.Control->setFlags(FLead.flags());
    Fire.Control->setParent(FRoot);
}

void TMonitorFires::Layout(const std::vector<TMonitorArea>& Monitors) {
    const std::vector<TMonitorArea> Areas = FireAreas(Monitors);
    if (Areas.empty()) {
        // The one monitor named is unplugged: dark until it comes back.
        FFires.clear();
        FLead.hide();
        return;
    }
    Place(FLead, Areas.front());
    if (!FLead.isVisible()) {
        FLead.show();
        // Below every other window, as a picture drawn on the root window is.
        FLead.lower();
    }
    // With three areas the list holds two fires: FFires[0] for Areas[1], FFires[1] for Areas[2].
    // Shrinking destroys the last fires; growing adds null pointers, which the loop below fills.
    FFires.resize(Areas.size() - 1);
    for (std::size_t I = 1; I < Areas.size(); ++I) {
        std::unique_ptr<TFire>& Fire = FFires[I - 1];
        const bool New = !Fire;
        if (New) {
            Fire = std::make_unique<TFire>();
            Light(*Fire);
        }
        Place(*Fire->Control, Areas[I]);
        if (New) {
            Fire->Control->show();
            Fire->Control->lower();
        }
    }
}

void TMonitorFires::Invalidate() {
    for (const std::unique_ptr<TFire>& Fire : FFires) {
        // A blank screen or short power holds every monitor's frames, as it holds the lead's.
        Fire->Control->SetUnseen(FLead.Unseen());
        Fire->Control->SavingFps = FLead.SavingFps;
        Fire->Control->Invalidate();
    }
}

void TMonitorFires::LoseWindows() {
    for (const std::unique_ptr<TFire>& Fire : FFires)
        Fire->Control->LoseWindow();
}
