#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>

class QTimer;
class TFlame2D;
class TLivingFire;
class TOpenGLControl;
class TSoundPart;

// A fire out of sight is still heard: while the view draws no frames and its sound can be
// heard, the flame burns on undrawn, so that its flare-ups go on crackling. Silent, it stands
// still and costs nothing. The sleep timer's burn-down keeps its own clock.
class TUnseenFire : public QObject {
    Q_OBJECT

public:
    TUnseenFire(TOpenGLControl& View, TFlame2D& Flame, TLivingFire& Life, TSoundPart& Sound,
                std::function<bool()> BurningDown, QObject* Parent);

    bool Burning() const;

private:
    void Tick();

    TOpenGLControl& FView;
    TFlame2D& FFlame;
    TLivingFire& FLife;
    std::function<bool()> FBurningDown;
    QTimer* FTimer;
    QElapsedTimer FLast;
};
