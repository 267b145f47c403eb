#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How the desktop's volume mixer names the sound: the client properties
// libpulse takes from the environment when OpenAL connects. OpenAL names
// the connection after the executable over anything in PULSE_PROP, so the
// fire's name, icon and role go into PULSE_PROP_OVERRIDE; a value the user
// gave anywhere is kept instead. The environment is put back as it was once
// the device is open, so nothing started later (a web browser) inherits the
// fire's name. The window and the background alike hold one while they open
// their device.
class TMixerName {
public:
    TMixerName();
    ~TMixerName();
    TMixerName(const TMixerName&) = delete;
    TMixerName& operator=(const TMixerName&) = delete;

    // Keys with their values as they stand in a list, quotes and all.
    using TProperties = std::vector<std::pair<std::string, std::string>>;
    // A property list as libpulse reads one: blank-separated key=value
    // pairs, values bare or in single or double quotes. Ends where the text
    // stops being a list.
    static TProperties Parse(std::string_view List);
    // The fire's own name, icon and media role, with the value the user
    // gave in PULSE_PROP or PULSE_PROP_<key> (which OpenAL would override)
    // in place of ours; none where PULSE_PROP_OVERRIDE_<key> sets it.
    static TProperties Wanted(const std::function<const char*(const std::string& Name)>& Variable);
    // List with each of Ours appended whose key it does not hold.
    static std::string Merged(std::string_view List, const TProperties& Ours);

private:
    bool FHad = false;
    bool FChanged = false;
    std::string FBefore;
};
