#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How the desktop's volume mixer names the sound: the client properties
// libpulse takes from the environment when OpenAL connects. Only properties
// the user has set nowhere are added, and the environment is put back as it
// was once the device is open, so nothing started later (a web browser)
// inherits the fire's name. The window and the background alike hold one
// while they open their device.
class TMixerName {
public:
    TMixerName();
    ~TMixerName();
    TMixerName(const TMixerName&) = delete;
    TMixerName& operator=(const TMixerName&) = delete;

    using TProperties = std::vector<std::pair<std::string, std::string>>;
    // The fire's own: name, icon and media role.
    static TProperties Own();
    // Keys of a property list as libpulse reads one: blank-separated
    // key=value pairs, values bare or in single or double quotes.
    static std::vector<std::string> Keys(std::string_view List);
    // List with each of Ours appended whose key neither List holds nor
    // SetElsewhere says the user set.
    static std::string Merged(std::string_view List, const TProperties& Ours,
                              const std::function<bool(const std::string& Key)>& SetElsewhere);

private:
    bool FHad = false;
    bool FChanged = false;
    std::string FBefore;
};
