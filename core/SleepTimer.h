#pragma once

#include "BootClock.h"

#include <cstdint>
#include <vector>

class TFlame2D;

// The sleep timer of every mode, on a clock that goes on while the computer
// is suspended: the fire burns until the deadline, then burns down while the
// sound fades out. A deadline passed in a suspend starts the burn-down on
// waking, and is remembered: a computer just woken is not suspended again.
class TSleepTimer {
public:
    explicit TSleepTimer(TFlame2D& Flame, TClock Clock = BootTimeNs,
                         TClock AwakeClock = AwakeTimeNs);
    // For fires that come and go, one per monitor: none until added.
    explicit TSleepTimer(TClock Clock = BootTimeNs, TClock AwakeClock = AwakeTimeNs);

    // Every fire burns down and is lit again together; one added during the
    // burn-down burns down at once. Removed before it is destroyed.
    void AddFlame(TFlame2D& Flame);
    void RemoveFlame(TFlame2D& Flame);

    // A test's own clocks, which move as it says.
    void SetClocks(TClock Clock, TClock AwakeClock);
    // Minutes until the burn-down, or 0 for none; a burn-down under way is
    // lit again.
    void Set(double Minutes);
    // Moves a running timer's deadline on; a burn-down under way is left be.
    void AddMinutes(double Minutes);
    // Counting down to the deadline.
    bool Running() const { return FRunning; }
    bool BurningDown() const { return FBurnDownStartNs >= 0; }
    std::int64_t DeadlineNs() const { return FDeadlineNs; }
    std::int64_t LeftNs() const;
    // When Tick is due next, on the timer's clock: the deadline, then each
    // step of the burn-down, until the fire is out; never while idle.
    std::int64_t DueNs() const;
    // At the deadline the flame starts burning down; after it the fade
    // follows the clock. Early calls change nothing.
    void Tick();
    // The burn-down's time the last tick covered, for a flame nobody draws.
    std::int64_t StepNs() const { return FStepNs; }
    // The share of the sound's gain the fade leaves: quieter sooner than a
    // straight line, as the ear hears it, and no kink at the end.
    float FadeGain() const { return static_cast<float>(FLeft * FLeft); }
    // The fade has run its whole length, on the clock.
    bool FadedOut() const { return BurningDown() && FLeft == 0.0; }
    // Faded out, and every fire is out too.
    bool Done() const;
    // The deadline passed, or the burn-down ran, while the computer slept.
    bool SleptPastDeadline() const { return FSleptPastDeadline; }

private:
    // Whether the computer slept since the last look.
    bool SleptSinceLastLook();

    std::vector<TFlame2D*> FFlames;
    TClock FClock;
    TClock FAwakeClock;
    bool FRunning = false;
    std::int64_t FDeadlineNs = 0;
    std::int64_t FBurnDownStartNs = -1;
    std::int64_t FLastTickNs = 0;
    std::int64_t FStepNs = 0;
    std::int64_t FLastLookNs = 0;
    std::int64_t FLastLookAwakeNs = 0;
    bool FSleptPastDeadline = false;
    // The fade's part still to come, 1 down to 0.
    double FLeft = 1.0;
};
