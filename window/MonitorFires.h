#pragma once

#include "MonitorAreas.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QScreen;
class QWindow;
class TFireView;
class TFlame2D;
class TLivingFire;
class TOpenGLControl;

// The index among Qt's monitors of the one holding a point given in device pixels; the first
// monitor's where none does.
int32_t MonitorHolding(QPoint DevicePoint);

// Drawn into the root window, every monitor burns a fire of its own, scaled to that monitor
// alone: the lead view takes the first one, and a view with a flame of its own each further one,
// set as the lead flame is and silent. Monitors plugged in, unplugged or resized are followed as
// Qt reports them, without a restart.
class TMonitorFires : public QObject {
    Q_OBJECT

public:
    // Only: one monitor's name, or empty for all. RootRect: the whole root, in Qt's pixels, for
    // a server that reports no monitors.
    TMonitorFires(TOpenGLControl& Lead, const TFlame2D& LeadFlame, const TLivingFire& LeadLife,
                  QWindow* Root, QString Only, std::function<QRect()> RootRect, QObject* Parent);
    ~TMonitorFires() override;

    // The monitors' names as Qt has them, for a name that matches none.
    static QStringList Names();
    static bool Known(const QString& Name);

    // Places the fires where the monitors are now.
    void Layout();
    // Asks every further view for its next frame.
    void Invalidate();
    // Fires burning, the lead's included.
    int Count() const { return int(FFires.size()) + 1; }
    // The further views' windows gone with the root, they draw nothing more.
    void LoseWindows();

private:
    struct TFire;
    void Watch(QScreen* Screen);
    void LayoutLater();
    std::vector<TMonitorArea> Monitors() const;
    void Place(QWindow& Window, const TMonitorArea& Area);

    TOpenGLControl& FLead;
    const TFlame2D& FLeadFlame;
    const TLivingFire& FLeadLife;
    QWindow* FRoot;
    QString FOnly;
    std::function<QRect()> FRootRect;
    std::vector<std::unique_ptr<TFire>> FFires;
    bool FLayoutQueued = false;
};
