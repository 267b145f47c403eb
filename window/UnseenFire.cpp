/*
 * Advances the flame from a timer while its view draws no frames. The sound's becoming audible or
 * silent starts and stops the timer, and each tick asks Burning() before it passes the elapsed
 * time on.
 */
#include "UnseenFire.h"

#include "FlameClasses.h"
#include "LivingFire.h"
#include "OpenGLControl.h"
#include "SoundPart.h"

#include <QTimer>

namespace {

// As often as a slow frame: a crackle is heard no later than a drawn one would set it off.
constexpr int TickMs = 50;

} // namespace

TUnseenFire::TUnseenFire(TOpenGLControl& View, TFlame2D& Flame, TLivingFire& Life,
                         TSoundPart& Sound, std::function<bool()> BurningDown, QObject* Parent)
    : QObject(Parent), FView(View), FFlame(Flame), FLife(Life),
      FBurningDown(std::move(BurningDown)), FTimer(new QTimer(this)) {
    FTimer->setInterval(TickMs);
    connect(FTimer, &QTimer::timeout, this, &TUnseenFire::Tick);
    connect(&Sound, &TSoundPart::HeardChanged, this, [this](bool Heard) {
        if (!Heard) {
            FTimer->stop();
        } else if (!FTimer->isActive()) {
            // The clock starts afresh with the timer, so the first tick doesn't count the silence
            // before it.
            FLast.start();
            FTimer->start();
        }
    });
}

bool TUnseenFire::Burning() const {
    return FTimer->isActive() && (!FView.isExposed() || FView.Unseen()) && !FBurningDown();
}

void TUnseenFire::Tick() {
    // Restarted even when nothing burns here, so time the view has drawn isn't advanced again.
    const float Seconds = static_cast<float>(FLast.restart()) / 1000.0f;
    if (!Burning())
        return;
    FFlame.Advance(Seconds);
    FLife.Frame(FFlame, Seconds);
}
