#include "SleepTimer.h"

#include "FlameClasses.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr double FadeSeconds = 30.0;
// Often enough that the fade has no audible steps, whatever the frame rate.
constexpr std::int64_t BurnDownTickNs = 20'000'000;
// More than any stall of a busy machine between two looks at the clocks.
constexpr std::int64_t SleptAtLeastNs = 2'000'000'000;
constexpr std::int64_t Never = std::numeric_limits<std::int64_t>::max();

} // namespace

TSleepTimer::TSleepTimer(TFlame2D& Flame, TClock Clock, TClock AwakeClock)
    : TSleepTimer(std::move(Clock), std::move(AwakeClock)) {
    AddFlame(Flame);
}

TSleepTimer::TSleepTimer(TClock Clock, TClock AwakeClock)
    : FClock(std::move(Clock)), FAwakeClock(std::move(AwakeClock)) {}

void TSleepTimer::AddFlame(TFlame2D& Flame) {
    FFlames.push_back(&Flame);
    if (BurningDown())
        Flame.BurnDown();
}

void TSleepTimer::RemoveFlame(TFlame2D& Flame) {
    std::erase(FFlames, &Flame);
}

void TSleepTimer::SetClocks(TClock Clock, TClock AwakeClock) {
    FClock = std::move(Clock);
    FAwakeClock = std::move(AwakeClock);
    SleptSinceLastLook();
}

void TSleepTimer::Set(double Minutes) {
    if (BurningDown()) {
        for (TFlame2D* Flame : FFlames)
            Flame->Relight();
        FBurnDownStartNs = -1;
        FLeft = 1.0;
    }
    FRunning = Minutes > 0;
    if (!FRunning)
        return;
    FDeadlineNs = FClock() + std::llround(Minutes * 60e9);
    SleptSinceLastLook();
    FSleptPastDeadline = false;
}

void TSleepTimer::AddMinutes(double Minutes) {
    if (FRunning)
        FDeadlineNs += std::llround(Minutes * 60e9);
}

std::int64_t TSleepTimer::LeftNs() const {
    return std::max<std::int64_t>(FDeadlineNs - FClock(), 0);
}

std::int64_t TSleepTimer::DueNs() const {
    if (FRunning)
        return FDeadlineNs;
    return BurningDown() ? FLastTickNs + BurnDownTickNs : Never;
}

bool TSleepTimer::SleptSinceLastLook() {
    const std::int64_t Now = FClock(), Awake = FAwakeClock();
    const bool Slept = (Now - FLastLookNs) - (Awake - FLastLookAwakeNs) > SleptAtLeastNs;
    FLastLookNs = Now;
    FLastLookAwakeNs = Awake;
    return Slept;
}

void TSleepTimer::Tick() {
    const std::int64_t Now = FClock();
    const bool Slept = SleptSinceLastLook();
    FStepNs = 0;
    if (FRunning) {
        if (Now < FDeadlineNs)
            return;
        // Asleep some time since the last look, and the deadline long gone
        // on waking: the sleep spanned it. A sleep long before the deadline
        // leaves a timer that looks seldom on time.
        FSleptPastDeadline = Slept && Now - FDeadlineNs > SleptAtLeastNs;
        FRunning = false;
        for (TFlame2D* Flame : FFlames)
            Flame->BurnDown();
        FBurnDownStartNs = FLastTickNs = Now;
        FLeft = 1.0;
        return;
    }
    if (!BurningDown())
        return;
    FSleptPastDeadline = FSleptPastDeadline || Slept;
    FStepNs = Now - FLastTickNs;
    FLastTickNs = Now;
    FLeft = std::max(0.0, 1.0 - double(Now - FBurnDownStartNs) / 1e9 / FadeSeconds);
}

bool TSleepTimer::Done() const {
    return FadedOut() && std::all_of(FFlames.begin(), FFlames.end(),
                                     [](const TFlame2D* Flame) { return Flame->BurntOut(); });
}
