#include "FireSettings.h"

#include "FlameClasses.h"
#include "IniDocument.h"
#include "IniText.h"
#include "SettingsFile.h"

#include <algorithm>

namespace {

// The slider's stored position within its range, or its design value.
int Position(const TIniDocument& Ini, const TSliderSetting& Slider) {
    const auto Value = Ini.Value(FireSettingsSection, Slider.Key);
    return Value ? std::clamp(ToInteger(*Value), Slider.Minimum, Slider.Maximum) : Slider.Default;
}

} // namespace

TFireSettings TFireSettings::FromText(std::string_view Text) {
    const TIniDocument Ini(Text);
    TFireSettings Result;
    // The colours are one exclusive group, restored in the order the form
    // lists them: checking one unchecks the others, unchecking the checked
    // one leaves none.
    for (const int Index : {1, 0, 2}) {
        const auto Value = Ini.Value(FireSettingsSection, ColorKeys[Index]);
        if (!Value)
            continue;
        if (ToInteger(*Value) != 0)
            Result.Color = Index;
        else if (Result.Color == Index)
            Result.Color.reset();
    }
    Result.FlameWidth = Position(Ini, FlameWidthSetting);
    Result.FlameDecay = Position(Ini, FlameDecaySetting);
    Result.BurningRate = Position(Ini, BurningRateSetting);
    Result.SoundVolume = Position(Ini, SoundVolumeSetting);
    if (const auto Mute = Ini.Value(FireSettingsSection, MuteKey))
        Result.Mute = ToInteger(*Mute) != 0;
    if (const auto Sparks = Ini.Value(FireSettingsSection, SparksKey))
        Result.Sparks = ToInteger(*Sparks) != 0;
    return Result;
}

TFireSettings TFireSettings::FromFile(const std::string& Path) {
    if (Path.empty())
        return {};
    const std::optional<std::string> Text = ReadSettingsFile(Path);
    return Text ? FromText(*Text) : TFireSettings{};
}

void TFireSettings::ApplyTo(TFlame2D& Flame) const {
    // The flame's own scheme 0 shows while no colour is checked.
    if (Color)
        Flame.SetColorScheme(ColorScheme(*Color));
    if (FlameWidth != FlameWidthSetting.Default)
        Flame.SetFlameWidth(FlameWidthCells(FlameWidth));
    if (FlameDecay != FlameDecaySetting.Default)
        Flame.Decay = DecayFromPosition(FlameDecay);
    if (BurningRate != BurningRateSetting.Default)
        Flame.SetBurningRate(BurningRateFromPosition(BurningRate));
}
