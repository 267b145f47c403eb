#pragma once

#include "MonitorAreas.h"

#include <QObject>
#include <memory>
#include <vector>

class QWindow;
class TFlame2D;
class TLivingFire;
class TOpenGLControl;

// Drawn into the root window, every monitor burns a fire of its own, scaled to that monitor
// alone: the lead view takes the first one, and a view with a flame of its own each further one,
// set as the lead flame is, and silent: one fire is heard.
class TMonitorFires : public QObject {
public:
    TMonitorFires(TOpenGLControl& Lead, const TFlame2D& LeadFlame, const TLivingFire& LeadLife,
                  QWindow* Root, QObject* Parent);
    ~TMonitorFires() override;

    // Places the fires on the monitors as they are now, in the views' coordinates; none burns
    // where there are none.
    void Layout(const std::vector<TMonitorArea>& Monitors);
    // Asks every further view for its next frame, held back as the lead view is.
    void Invalidate();
    // The root gone, the further views draw nothing more.
    void LoseWindows();

private:
    struct TFire;
    void Light(TFire& Fire);

    TOpenGLControl& FLead;
    const TFlame2D& FLeadFlame;
    const TLivingFire& FLeadLife;
    QWindow* FRoot;
    std::vector<std::unique_ptr<TFire>> FFires;
};
