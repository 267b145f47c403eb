#include "FireSettings.h"

#include "FlameClasses.h"
#include "SettingsFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr std::string_view Section = "TApplication.FormSettings";

// The text is UTF-8, as the window reads it; a malformed sequence is one
// U+FFFD, and leaves the bytes after it to the next.
struct TCodePoint {
    char32_t Value;
    std::size_t Size;
};

TCodePoint Decode(std::string_view Text) {
    const auto Lead = static_cast<unsigned char>(Text[0]);
    if (Lead < 0x80)
        return {Lead, 1};
    const std::size_t Size = Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : Lead >= 0xC0 ? 2 : 0;
    char32_t Value = Lead & (Size == 4 ? 0x07 : Size == 3 ? 0x0F : 0x1F);
    std::size_t I = 1;
    for (; Size > 0 && I < Size && I < Text.size(); ++I) {
        const auto Next = static_cast<unsigned char>(Text[I]);
        if ((Next & 0xC0) != 0x80)
            break;
        Value = Value << 6 | (Next & 0x3F);
    }
    constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (Size == 0 || Lead > 0xF4 || I < Size || Value < Least[Size] || Value > 0x10FFFF ||
        (Value >= 0xD800 && Value <= 0xDFFF))
        return {0xFFFD, std::max<std::size_t>(I, 1)};
    return {Value, Size};
}

// The last code point of a text, decoded as from its start.
TCodePoint DecodeLast(std::string_view Text) {
    std::size_t Start = Text.size() - 1;
    while (Start > 0 && Text.size() - Start < 4 &&
           (static_cast<unsigned char>(Text[Start]) & 0xC0) == 0x80)
        --Start;
    const TCodePoint Last = Decode(Text.substr(Start));
    return Start + Last.Size == Text.size() ? Last : TCodePoint{0xFFFD, 1};
}

// The blanks the window trims: Unicode's separators and the ASCII controls
// that space text.
bool IsBlank(char32_t C) {
    return C == ' ' || (C >= '\t' && C <= '\r') || C == 0x85 || C == 0xA0 || C == 0x1680 ||
           (C >= 0x2000 && C <= 0x200A) || C == 0x2028 || C == 0x2029 || C == 0x202F ||
           C == 0x205F || C == 0x3000;
}

std::string_view Trimmed(std::string_view Text) {
    while (!Text.empty()) {
        const TCodePoint First = Decode(Text);
        if (!IsBlank(First.Value))
            break;
        Text.remove_prefix(First.Size);
    }
    while (!Text.empty()) {
        const TCodePoint Last = DecodeLast(Text);
        if (!IsBlank(Last.Value))
            break;
        Text.remove_suffix(Last.Size);
    }
    return Text;
}

// A text against an ASCII name, without regard to case as Unicode folds
// it: the Kelvin sign is a k, the long s an s.
bool Same(std::string_view Text, std::string_view Name) {
    const auto Lower = [](char32_t C) { return C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C; };
    for (const char N : Name) {
        if (Text.empty())
            return false;
        const TCodePoint C = Decode(Text);
        const char32_t Folded = C.Value == 0x212A ? U'k' : C.Value == 0x17F ? U's' : Lower(C.Value);
        if (Folded != Lower(static_cast<unsigned char>(N)))
            return false;
        Text.remove_prefix(C.Size);
    }
    return Text.empty();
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
    // The window trims Unicode's blanks off the whole value, then reads the
    // number up to a NUL, as C strings do, with only ASCII blanks around it.
    std::string_view Number = Trimmed(Text);
    Number = Number.substr(0, Number.find('\0'));
    const auto Ascii = [](char C) { return C == ' ' || (C >= '\t' && C <= '\r'); };
    while (!Number.empty() && Ascii(Number.front()))
        Number.remove_prefix(1);
    while (!Number.empty() && Ascii(Number.back()))
        Number.remove_suffix(1);
    const std::string Digits(Number);
    // Neither blanks nor anything else before the sign or the digits.
    if (Digits.empty() || !(std::isdigit(static_cast<unsigned char>(Digits[0])) ||
                            Digits[0] == '+' || Digits[0] == '-'))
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
    std::optional<int> Red, Orange, Yellow, Width, Decay, Rate, Volume, Mute;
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
        // The window reads each line as UTF-8 text of its own, which drops
        // one byte order mark at the line's start.
        if (Line.substr(0, Bom.size()) == Bom)
            Line.remove_prefix(Bom.size());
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
        else if (Same(Key, "TrackBarSoundVolume_Position"))
            Take(Volume, Value);
        else if (Same(Key, "MenuMute_Checked"))
            Take(Mute, Value);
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
    if (Volume)
        Result.SoundVolume = std::clamp(*Volume, 1, 100);
    if (Mute)
        Result.Mute = *Mute != 0;
    return Result;
}

TFireSettings TFireSettings::FromFile(const std::string& Path) {
    if (Path.empty())
        return {};
    const std::optional<std::string> Text = ReadSettingsFile(Path);
    return Text ? FromText(*Text) : TFireSettings{};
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

float TFireSettings::Gain() const {
    return Mute ? 0.0f : static_cast<float>(static_cast<double>(SoundVolume) / 100.0);
}
