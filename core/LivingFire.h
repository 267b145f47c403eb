#pragma once

#include "FireEvents.h"
#include "Sparks.h"

#include <functional>

class TFlame2D;
class TSoundPlayer;

// The fire's flare-ups set off what the eye and the ear take for one fire: each throws its
// sparks and cracks at its place, and the bed of the sound swells and dims with the fire. One
// for every mode that draws a fire; the sound is whatever player the mode has, if any.
class TLivingFire {
public:
    TLivingFire();

    void SetSound(TSoundPlayer* Sound) { FSound = Sound; }
    // Off, none are thrown and those in the air go: the picture is the flame's alone.
    void SetSparks(bool On);
    bool SparksOn() const { return FSparksOn; }

    // Once per frame, after the flame advanced by Seconds.
    void Frame(const TFlame2D& Flame, float Seconds);
    // The flame's field was cleared, as a new width does: its kindling is no flare-up.
    void FieldCleared();

    const TSparks& Sparks() const { return FSparks; }
    const TFireEvents& Events() const { return FEvents; }

    // Each flare-up as it is found, for a test to set beside what it sees and hears.
    std::function<void(const TFireEvent&)> OnEvent;

private:
    TFireEvents FEvents;
    TSparks FSparks;
    TSoundPlayer* FSound = nullptr;
    bool FSparksOn = true;
    // Seconds the fire has burnt, up to the lighting's.
    float FBurnt = 0.0f;
};
