#include "MixerName.h"

#include <cstdlib>

namespace {

// Replaces what OpenAL names its connection after (the executable), where
// plain PULSE_PROP would only add what is not yet named.
constexpr const char* Variable = "PULSE_PROP_OVERRIDE";

bool Blank(char C) {
    return C == ' ' || C == '\t' || C == '\n' || C == '\r';
}

// Set by the user in one of the forms libpulse reads.
bool SetByUser(const QByteArray& Key) {
    for (const char* Name : {"PULSE_PROP", "PULSE_PROP_OVERRIDE"})
        if (TMixerName::Keys(qgetenv(Name)).contains(Key))
            return true;
    return qEnvironmentVariableIsSet("PULSE_PROP_" + Key) ||
           qEnvironmentVariableIsSet("PULSE_PROP_OVERRIDE_" + Key);
}

} // namespace

TMixerName::TProperties TMixerName::Own() {
    // Music, not event: an endless sound at the user's chosen volume, which
    // a desktop's alert-sound volume must not govern and a call may pause.
    return {{"application.name", "Emberlyn"},
            {"application.icon_name", "org.example.Emberlyn"},
            {"media.role", "music"}};
}

QList<QByteArray> TMixerName::Keys(const QByteArray& List) {
    QList<QByteArray> Result;
    qsizetype I = 0;
    const qsizetype N = List.size();
    while (I < N) {
        while (I < N && Blank(List[I]))
            ++I;
        const qsizetype KeyStart = I;
        while (I < N && List[I] != '=' && !Blank(List[I]))
            ++I;
        if (I >= N || List[I] != '=')
            break; // not a list libpulse takes at all
        Result.append(List.mid(KeyStart, I - KeyStart));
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

QByteArray TMixerName::Merged(const QByteArray& List, const TProperties& Ours,
                              const std::function<bool(const QByteArray&)>& SetElsewhere) {
    const QList<QByteArray> Have = Keys(List);
    QByteArray Result = List;
    for (const auto& [Key, Value] : Ours) {
        if (Have.contains(Key) || SetElsewhere(Key))
            continue;
        if (!Result.isEmpty() && !Blank(Result.back()))
            Result += ' ';
        Result += Key + "='" + Value + "'";
    }
    return Result;
}

TMixerName::TMixerName() : FHad(qEnvironmentVariableIsSet(Variable)), FBefore(qgetenv(Variable)) {
    const QByteArray List = Merged(FBefore, Own(), SetByUser);
    FChanged = List != FBefore;
    if (FChanged)
        setenv(Variable, List.constData(), 1);
}

TMixerName::~TMixerName() {
    if (!FChanged)
        return;
    if (FHad)
        setenv(Variable, FBefore.constData(), 1);
    else
        unsetenv(Variable);
}
