#pragma once

#include "BootClock.h"

#include <cstdint>

class TFlame2D;

// The background's sleep timer, on a clock that goes on while the computer
// is suspended: the fire burns until the deadline, then burns down while
// the sound fades out, and the timer is done once the fire is out and the
// sound silent. A deadline passed in a suspend starts the burn-down on
// waking.
class TBackgroundTimer {
public:
    explicit TBackgroundTimer(double Minutes, TClock Clock = BootTimeNs);

    // When Tick is due next, on the timer's clock: the deadline, then each
    // step of the burn-down.
    std::int64_t DueNs() const;
    // At the deadline the flame starts burning down; after it the fade
    // follows the clock. Early calls change nothing.
    void Tick(TFlame2D& Flame);
    bool BurningDown() const { return FBurnDownStartNs >= 0; }
    // The share of the sound's gain the fade leaves, as of the last tick:
    // quieter sooner than a straight line, as the window fades it.
    float Gain() const { return static_cast<float>(FLeft * FLeft); }
    // The sound faded and the fire out: the program ends.
    bool Done(const TFlame2D& Flame) const;

private:
    TClock FClock;
    std::int64_t FDeadlineNs;
    std::int64_t FBurnDownStartNs = -1;
    std::int64_t FLastTickNs = 0;
    // The fade's part still to come, 1 down to 0.
    double FLeft = 1.0;
};
