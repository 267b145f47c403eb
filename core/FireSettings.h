#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TFlame2D;

// The fire's settings as the main window keeps them in the user's INI file:
// where they stand, their ranges and design values, and what each means to
// the flame and the sound. Every mode reads them through FromText.

// All of them are in this one section.
inline constexpr std::string_view FireSettingsSection = "TApplication.FormSettings";

// A slider's stored position.
struct TSliderSetting {
    std::string_view Key;
    int Minimum;
    int Maximum;
    int Default;
};
inline constexpr TSliderSetting FlameWidthSetting{"TrackBarFlameWidth_Position", 50, 100, 100};
inline constexpr TSliderSetting FlameDecaySetting{"TrackBarFlameDecay_Position", 1, 5, 2};
inline constexpr TSliderSetting BurningRateSetting{"TrackBarBurningRate_Position", 1, 10, 5};
inline constexpr TSliderSetting SoundVolumeSetting{"TrackBarSoundVolume_Position", 1, 100, 100};

// The colour menu's items by their index (0 red, 1 orange, 2 yellow), and
// the Mute item.
inline constexpr std::string_view ColorKeys[] = {"MenuRed_Checked", "MenuOrange_Checked",
                                                 "MenuYellow_Checked"};
inline constexpr int DefaultColor = 0;
inline constexpr std::string_view MuteKey = "MenuMute_Checked";
inline constexpr std::string_view SparksKey = "MenuSparks_Checked";

// What a slider position or a colour index sets on the flame.
constexpr std::int32_t FlameWidthCells(int Position) {
    return static_cast<std::int32_t>((std::int64_t(Position) - 50) * 100 / 50 + 120);
}
constexpr int DecayFromPosition(int Position) {
    return Position;
}
constexpr int BurningRateFromPosition(int Position) {
    return Position;
}
constexpr std::int32_t ColorScheme(int Color) {
    return Color + 3;
}
// The sound's gain: none when muted, else the volume's share of the whole.
constexpr float SoundGain(int Volume, bool Mute) {
    return Mute ? 0.0f
                : static_cast<float>(static_cast<double>(Volume) / SoundVolumeSetting.Maximum);
}

struct TFireSettings {
    // The colour menu's checked item, or none.
    std::optional<int> Color = DefaultColor;
    // The slider positions, within the sliders' ranges.
    int FlameWidth = FlameWidthSetting.Default;
    int FlameDecay = FlameDecaySetting.Default;
    int BurningRate = BurningRateSetting.Default;
    int SoundVolume = SoundVolumeSetting.Default;
    bool Mute = false;
    bool Sparks = true;

    // What the window restores from the file's text: the colours as one
    // exclusive group in the form's order, the sliders clamped to their
    // ranges.
    static TFireSettings FromText(std::string_view Text);
    // The file the window keeps; defaults when it is missing or unreadable.
    static TFireSettings FromFile(const std::string& Path);

    // Sets the flame as the window does once it has restored these: a
    // slider left at its design value never reports a change.
    void ApplyTo(TFlame2D& Flame) const;
    float Gain() const { return SoundGain(SoundVolume, Mute); }
};
