/*
 * Builds a list of libpulse client properties and keeps it in PULSE_PROP_OVERRIDE for as long as a
 * TMixerName lives. The constructor saves the variable, has Wanted choose each property's value
 * from the user's environment or the defaults, and has Merged append those to what the variable
 * already held. The destructor brings the saved state back. Wanted and Merged both read existing
 * lists through Parse and look keys up with Find.
 */
#include "MixerName.h"

#include <cstdlib>

namespace {

constexpr const char* Override = "PULSE_PROP_OVERRIDE";

bool Blank(char C) {
    return C == ' ' || C == '\t' || C == '\n' || C == '\r';
}

const std::string* Find(const TMixerName::TProperties& List, const std::string& Key) {
    for (const auto& [Name, Value] : List)
        if (Name == Key)
            return &Value;
    return nullptr;
}

// A value taken as it is, quoted for a list.
std::string Quoted(std::string_view Text) {
    std::string Result = "'";
    for (const char C : Text) {
        // Either character would otherwise end or alter the quoted value: it's becomes 'it\'s'.
        if (C == '\'' || C == '\\')
            Result += '\\';
        Result += C;
    }
    return Result + "'";
}

} // namespace

TMixerName::TProperties TMixerName::Parse(std::string_view List) {
    TProperties Result;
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
        const std::size_t KeyEnd = I++;
        const std::size_t ValueStart = I;
        if (I < N && (List[I] == '\'' || List[I] == '"')) {
            const char Quote = List[I++];
            while (I < N && List[I] != Quote) {
                // A backslash takes the next character with it, so an escaped quote does not close
                // the value.
                if (List[I] == '\\' && I + 1 < N)
                    ++I;
                ++I;
            }
            // Nothing after an open quote can be read.
            if (I >= N)
                break;
            // Past the closing quote, so the value keeps both: b='x y' yields 'x y' with its
            // quotes.
            ++I;
        } else {
            while (I < N && !Blank(List[I]))
                ++I;
        }
        Result.emplace_back(List.substr(KeyStart, KeyEnd - KeyStart),
                            List.substr(ValueStart, I - ValueStart));
    }
    return Result;
}

TMixerName::TProperties
TMixerName::Wanted(const std::function<const char*(const std::string& Name)>& Variable) {
    // Music, not event: an endless sound at the user's chosen volume, which
    // a desktop's alert-sound volume must not govern and a call may pause.
    const TProperties Own = {{"application.name", "'Emberlyn'"},
                             {"application.icon_name", "'org.example.Emberlyn'"},
                             {"media.role", "'music'"}};
    const char* Plain = Variable("PULSE_PROP");
    const TProperties Users = Parse(Plain ? Plain : "");
    TProperties Result;
    for (const auto& [Key, Value] : Own) {
        // Being set is enough, even to an empty value.
        if (Variable(std::string(Override) + '_' + Key))
            continue;
        // PULSE_PROP goes before the key's own variable. Its value is already in list form, while
        // the other is raw text and has to be quoted.
        if (const std::string* Theirs = Find(Users, Key))
            Result.emplace_back(Key, *Theirs);
        else if (const char* One = Variable("PULSE_PROP_" + Key))
            Result.emplace_back(Key, Quoted(One));
        else
            Result.emplace_back(Key, Value);
    }
    return Result;
}

std::string TMixerName::Merged(std::string_view List, const TProperties& Ours) {
    const TProperties Have = Parse(List);
    std::string Result(List);
    for (const auto& [Key, Value] : Ours) {
        if (Find(Have, Key))
            continue;
        // Pairs need a blank between them: a=1 grows to a=1 media.role='music'.
        if (!Result.empty() && !Blank(Result.back()))
            Result += ' ';
        Result += Key + '=' + Value;
    }
    return Result;
}

TMixerName::TMixerName() {
    // Copied into FBefore, as the setenv below may invalidate the pointer getenv gave.
    if (const char* Before = std::getenv(Override)) {
        FHad = true;
        FBefore = Before;
    }
    const std::string List =
        Merged(FBefore, Wanted([](const std::string& Name) { return std::getenv(Name.c_str()); }));
    FChanged = List != FBefore;
    if (FChanged)
        setenv(Override, List.c_str(), 1);
}

TMixerName::~TMixerName() {
    if (!FChanged)
        return;
    // FHad tells a variable that was set but empty from one that was not set.
    if (FHad)
        setenv(Override, FBefore.c_str(), 1);
    else
        unsetenv(Override);
}
