#include "FireSettings.h"

#include "FlameClasses.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr std::string_view Section = "TApplication.FormSettings";

bool IsBlank(char C) {
    return C == ' ' || C == '\t' || C == '\v' || C == '\f' || C == '\r' || C == '\n';
}

std::string_view Trimmed(std::string_view Text) {
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

bool Same(std::string_view A, std::string_view B) {
    return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
        const auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; };
        return Lower(X) == Lower(Y);
    });
}

// The name of a "[Section]" line.
std::optional<std::string_view> HeaderName(std::string_view Line) {
    const std::string_view T = Trimmed(Line);
    if (T.size() >= 2 && T.front() == '[' && T.back() == ']')
        return Trimmed(T.substr(1, T.size() - 2));
    return std::nullopt;
}

// A whole decimal number, optionally signed, with blanks around it; else 0.
int ToInteger(std::string_view Text) {
    const std::string Digits(Trimmed(Text));
    if (Digits.empty() || IsBlank(Digits.front()))
        return 0;
    errno = 0;
    char* End = nullptr;
    const long Value = std::strtol(Digits.c_str(), &End, 10);
    if (errno != 0 || End != Digits.c_str() + Digits.size() || Value < INT_MIN || Value > INT_MAX)
        return 0;
    return static_cast<int>(Value);
}

} // namespace

TFireSettings TFireSettings::FromText(std::string_view Text) {
    static constexpr std::string_view Bom = "\xEF\xBB\xBF";
    while (Text.substr(0, Bom.size()) == Bom)
        Text.remove_prefix(Bom.size());

    // The section's entries, in the order the file gives them.
    bool InSection = false, SectionSeen = false;
    std::optional<int> Red, Orange, Yellow, Width, Decay, Rate;
    const auto Take = [](std::optional<int>& Into, std::string_view Value) {
        if (!Into)
            Into = ToInteger(Value);
    };
    while (!Text.empty()) {
        const std::size_t Break = Text.find('\n');
        std::string_view Line = Text.substr(0, Break);
        Text.remove_prefix(Break == std::string_view::npos ? Text.size() : Break + 1);
        while (!Line.empty() && Line.back() == '\r')
            Line.remove_suffix(1);
        if (const auto Name = HeaderName(Line)) {
            // Only the first section of the name counts.
            InSection = !SectionSeen && Same(*Name, Section);
            SectionSeen = SectionSeen || InSection;
            continue;
        }
        if (!InSection)
            continue;
        const std::string_view T = Trimmed(Line);
        const std::size_t Eq = T.find('=');
        if (Eq == 0 || Eq == std::string_view::npos || T.front() == ';' || T.front() == '#')
            continue;
        const std::string_view Key = Trimmed(T.substr(0, Eq));
        const std::string_view Value = Line.substr(Line.find('=') + 1);
        if (Same(Key, "MenuRed_Checked"))
            Take(Red, Value);
        else if (Same(Key, "MenuOrange_Checked"))
            Take(Orange, Value);
        else if (Same(Key, "MenuYellow_Checked"))
            Take(Yellow, Value);
        else if (Same(Key, "TrackBarFlameWidth_Position"))
            Take(Width, Value);
        else if (Same(Key, "TrackBarFlameDecay_Position"))
            Take(Decay, Value);
        else if (Same(Key, "TrackBarBurningRate_Position"))
            Take(Rate, Value);
    }

    TFireSettings Result;
    // The colours are one exclusive group, restored in the order the form
    // lists them: checking one unchecks the others, unchecking the checked
    // one leaves none.
    const std::pair<const std::optional<int>*, int> Colors[] = {
        {&Orange, 1}, {&Red, 0}, {&Yellow, 2}};
    for (const auto& [Value, Tag] : Colors) {
        if (!*Value)
            continue;
        if (**Value != 0)
            Result.Color = Tag;
        else if (Result.Color == Tag)
            Result.Color.reset();
    }
    if (Width)
        Result.FlameWidth = std::clamp(*Width, 50, 100);
    if (Decay)
        Result.FlameDecay = std::clamp(*Decay, 1, 5);
    if (Rate)
        Result.BurningRate = std::clamp(*Rate, 1, 10);
    return Result;
}

TFireSettings TFireSettings::FromFile(const std::string& Path) {
    if (Path.empty())
        return {};
    std::ifstream File(Path, std::ios::binary);
    if (!File)
        return {};
    const std::string Text{std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
    if (File.bad())
        return {};
    return FromText(Text);
}

std::string TFireSettings::DefaultFileName() {
    std::string Home;
    if (const char* Value = std::getenv("HOME"); Value && *Value)
        Home = Value;
    else if (const passwd* Entry = getpwuid(getuid()); Entry && Entry->pw_dir && *Entry->pw_dir)
        Home = Entry->pw_dir;
    if (Home.empty())
        return {};
    if (Home.back() != '/')
        Home += '/';
    // Named after the executable, as the window names it.
    std::string Program = "emberlyn";
    char Link[4096];
    if (const ssize_t Size = readlink("/proc/self/exe", Link, sizeof Link - 1); Size > 0) {
        const std::string_view Path(Link, static_cast<std::size_t>(Size));
        Program = std::string(Path.substr(Path.rfind('/') + 1));
    }
    return Home + '.' + Program;
}

void TFireSettings::ApplyTo(TFlame2D& Flame) const {
    // The flame's own scheme 0 shows while no colour is checked.
    if (Color)
        Flame.SetColorScheme(*Color + 3);
    if (FlameWidth != 100)
        Flame.SetFlameWidth((FlameWidth - 50) * 100 / 50 + 120);
    if (FlameDecay != 2)
        Flame.Decay = FlameDecay;
    if (BurningRate != 5)
        Flame.SetBurningRate(BurningRate);
}
