#pragma once

#include <optional>
#include <string>
#include <string_view>

class TFlame2D;

// The fire's part of the settings the main window keeps in the user's INI
// file, read as the window reads them and never written: a background shows
// the user's fire but never changes their settings.
struct TFireSettings {
    // The colour menu's checked item (0 red, 1 orange, 2 yellow), or none.
    std::optional<int> Color = 0;
    // The panels' slider positions, clamped to the sliders' ranges.
    int FlameWidth = 100;
    int FlameDecay = 2;
    int BurningRate = 5;
    // The sound's: the volume slider's position and the Mute item's check mark.
    int SoundVolume = 100;
    bool Mute = false;

    // As the window reads the file's text: sections and keys without regard
    // to case, the first of duplicates, anything but a whole number as 0.
    static TFireSettings FromText(std::string_view Text);
    // The file the window keeps; defaults when it is missing or unreadable.
    static TFireSettings FromFile(const std::string& Path);
    // "$HOME/.<executable>", or empty when there is no home directory.
    static std::string DefaultFileName();

    // Sets the flame as the window does once it has restored these: a
    // slider left at its default never reports a change.
    void ApplyTo(TFlame2D& Flame) const;
    // The sound's gain as the window sets it: none when muted, else the
    // volume's share of the whole.
    float Gain() const;
};
