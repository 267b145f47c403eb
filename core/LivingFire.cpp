#include "LivingFire.h"

#include "SoundPlayer.h"

#include <algorithm>
#include <cmath>

namespace {

// The widest flame burning steadily never falls below this size: it, and anything bigger,
// fills the bed to the volume's ceiling, and smaller fires sound smaller.
constexpr float FullSize = 0.7f;
// The embers of a fire that has gone out still murmur until the sleep timer's fade takes them:
// the fire is heard dying down, then the fade.
constexpr float EmbersShare = 0.1f;
// Liveliness that any burning fire reaches most of the time keeps the bed at its full
// brightness; a calm or dying fire sounds duller.
constexpr float FullFlicker = 0.3f;
// A fire gone out holds no flames to dull or brighten: its embers murmur with the loop's own
// colour.
constexpr float OutSize = 0.05f;
// A fire just lit roars up at once: the bed starts full and follows the fire once it has burnt
// long enough to show its size.
constexpr float LightingSeconds = 2.0f;
// Flare-ups release heat over a wide range, most of them little: heard on a scale of ratios,
// from the least that counts to the most, they spread over the crackles from a tick to a pop.
constexpr float LeastFlare = 0.015f;
constexpr float MostFlare = 0.6f;

float CrackleSize(float FlareSize) {
    if (FlareSize <= LeastFlare)
        return 0.0f;
    return std::min(1.0f, std::log(FlareSize / LeastFlare) / std::log(MostFlare / LeastFlare));
}

} // namespace

TLivingFire::TLivingFire() = default;

void TLivingFire::SetSparks(bool On) {
    FSparksOn = On;
    if (!On)
        FSparks.Clear();
}

void TLivingFire::FieldCleared() {
    FEvents.Reset();
}

void TLivingFire::Frame(const TFlame2D& Flame, float Seconds) {
    FEvents.Look(Flame, Seconds);
    FSparks.Advance(Seconds);
    for (const TFireEvent& Event : FEvents.Events()) {
        if (FSparksOn)
            FSparks.Throw(Event.Place, Event.Height, Event.Size, Event.Draw);
        if (FSound)
            FSound->Crackle(CrackleSize(Event.Size), Event.Place, Event.Draw);
        if (OnEvent)
            OnEvent(Event);
    }
    FBurnt = std::min(FBurnt + Seconds, LightingSeconds);
    if (FSound && FBurnt >= LightingSeconds) {
        const float Size = FEvents.Size();
        FSound->FollowFire(EmbersShare + (1.0f - EmbersShare) * std::min(1.0f, Size / FullSize),
                           Size < OutSize ? 1.0f : std::min(1.0f, FEvents.Flicker() / FullFlicker));
    }
}
