#include "MixerName.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Replaces what OpenAL names its connection after (the executable), where
// plain PULSE_PROP would only add what is not yet named.
constexpr const char* Variable = "PULSE_PROP_OVERRIDE";

bool Blank(char C) {
    return C == ' ' || C == '\t' || C == '\n' || C == '\r';
}

bool Holds(const std::vector<std::string>& Keys, const std::string& Key) {
    return std::find(Keys.begin(), Keys.end(), Key) != Keys.end();
}

// Set by the user in one of the forms libpulse reads.
bool SetByUser(const std::string& Key) {
    for (const std::string Name : {"PULSE_PROP", "PULSE_PROP_OVERRIDE"}) {
        if (const char* List = std::getenv(Name.c_str());
            List && Holds(TMixerName::Keys(List), Key))
            return true;
        if (std::getenv((Name + '_' + Key).c_str()))
            return true;
    }
    return false;
}

} // namespace

TMixerName::TProperties TMixerName::Own() {
    // Music, not event: an endless sound at the user's chosen volume, which
    // a desktop's alert-sound volume must not govern and a call may pause.
    return {{"application.name", "Emberlyn"},
            {"application.icon_name", "org.example.Emberlyn"},
            {"media.role", "music"}};
}

std::vector<std::string> TMixerName::Keys(std::string_view List) {
    std::vector<std::string> Result;
    std::size_t I = 0;
    const std::size_t N = List.size();
    while (I < N) {
        while (I < N && Blank(List[I]))
            ++I;
        const std::size_t KeyStart = I;
        while (I < N && List[I] != '=' && !Blank(List[I]))
            ++I;
        if (I >= N || List[I] != '=')
            break; // not a list libpulse takes at all
        Result.emplace_back(List.substr(KeyStart, I - KeyStart));
        ++I;
        if (I < N && (List[I] == '\'' || List[I] == '"')) {
            const char Quote = List[I++];
            while (I < N && List[I] != Quote) {
                if (List[I] == '\\' && I + 1 < N)
                    ++I;
                ++I;
            }
            ++I;
        } else {
            while (I < N && !Blank(List[I]))
                ++I;
        }
    }
    return Result;
}

std::string TMixerName::Merged(std::string_view List, const TProperties& Ours,
                               const std::function<bool(const std::string& Key)>& SetElsewhere) {
    const std::vector<std::string> Have = Keys(List);
    std::string Result(List);
    for (const auto& [Key, Value] : Ours) {
        if (Holds(Have, Key) || SetElsewhere(Key))
            continue;
        if (!Result.empty() && !Blank(Result.back()))
            Result += ' ';
        Result += Key + "='" + Value + "'";
    }
    return Result;
}

TMixerName::TMixerName() {
    if (const char* Before = std::getenv(Variable)) {
        FHad = true;
        FBefore = Before;
    }
    const std::string List = Merged(FBefore, Own(), SetByUser);
    FChanged = List != FBefore;
    if (FChanged)
        setenv(Variable, List.c_str(), 1);
}

TMixerName::~TMixerName() {
    if (!FChanged)
        return;
    if (FHad)
        setenv(Variable, FBefore.c_str(), 1);
    else
        unsetenv(Variable);
}
