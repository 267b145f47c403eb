/*
 * Turns a deadline into a burn-down: Tick starts it and then recomputes the fade, DueNs paces the
 * ticks, and Done waits for both fade and flame.
 */
#include "BackgroundTimer.h"

#include "FlameClasses.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double FadeSeconds = 30.0;
// Often enough that the fade has no audible steps.
constexpr std::int64_t BurnDownTickNs = 20'000'000;

} // namespace

TBackgroundTimer::TBackgroundTimer(double Minutes, TClock Clock)
    : FClock(std::move(Clock)), FDeadlineNs(FClock() + std::llround(Minutes * 60e9)) {}

std::int64_t TBackgroundTimer::DueNs() const {
    return BurningDown() ? FLastTickNs + BurnDownTickNs : FDeadlineNs;
}

void TBackgroundTimer::Tick(TFlame2D& Flame) {
    const std::int64_t Now = FClock();
    if (!BurningDown()) {
        if (Now < FDeadlineNs)
            return;
        Flame.BurnDown();
        FBurnDownStartNs = Now;
    }
    FLastTickNs = Now;
    // Counted from the tick that began the burn-down, not from the deadline, so a late wake still
    // fades in full: 15 s in leaves 0.5.
    FLeft = std::max(0.0, 1.0 - double(Now - FBurnDownStartNs) / 1e9 / FadeSeconds);
}

bool TBackgroundTimer::Done(const TFlame2D& Flame) const {
    return BurningDown() && FLeft == 0.0 && Flame.BurntOut();
}
