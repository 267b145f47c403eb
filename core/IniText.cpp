#include "IniText.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

struct TCodePoint {
    char32_t Value;
    std::size_t Size;
};

// Each byte that starts no well-formed sequence is one U+FFFD, as Qt
// decodes it: a name with replacement characters matches the same name
// as the window held it.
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
        return {0xFFFD, 1};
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

bool IsBlank(char32_t C) {
    return C == ' ' || (C >= '\t' && C <= '\r') || C == 0x85 || C == 0xA0 || C == 0x1680 ||
           (C >= 0x2000 && C <= 0x200A) || C == 0x2028 || C == 0x2029 || C == 0x202F ||
           C == 0x205F || C == 0x3000;
}

char32_t Folded(char32_t C) {
    if (C >= 'A' && C <= 'Z')
        return C - 'A' + 'a';
    return C == 0x212A ? U'k' : C == 0x17F ? U's' : C;
}

} // namespace

std::string_view TrimmedText(std::string_view Text) {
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

bool SameName(std::string_view A, std::string_view B) {
    while (!A.empty() && !B.empty()) {
        const TCodePoint CA = Decode(A), CB = Decode(B);
        if (Folded(CA.Value) != Folded(CB.Value))
            return false;
        A.remove_prefix(CA.Size);
        B.remove_prefix(CB.Size);
    }
    return A.empty() && B.empty();
}

int ToInteger(std::string_view Text) {
    // Unicode's blanks come off the whole value; the number then ends at a
    // NUL, as C strings do, with only ASCII blanks around it.
    std::string_view Number = TrimmedText(Text);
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
