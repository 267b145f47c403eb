/*
 * Makes text fit for one line by walking it code point by code point. ShownInLine asks Decode what
 * starts at each position, copies ordinary characters byte for byte and writes an escape for
 * control characters and undecodable bytes. A Length of 0 is how Decode reports a failure.
 */
#include "InLine.h"

#include <cstdint>
#include <cstdio>

namespace {

// The code point that starts at Text[At] and its length in bytes, or length 0 where the bytes
// are no UTF-8.
struct TCodePoint {
    std::uint32_t Value = 0;
    std::size_t Length = 0;
};

TCodePoint Decode(std::string_view Text, std::size_t At) {
    const auto Lead = static_cast<unsigned char>(Text[At]);
    if (Lead < 0x80)
        return {Lead, 1};
    // 0x80 to 0xc1 can't lead: they are continuation bytes or would start an overlong pair. Leads
    // from 0xf5 up get 3 here and are turned away by the next test.
    std::size_t Length = Lead >= 0xf0 && Lead < 0xf5 ? 4 : Lead >= 0xe0 ? 3 : Lead >= 0xc2 ? 2 : 0;
    if (Length == 0 || Lead >= 0xf5 || At + Length > Text.size())
        return {};
    // Keeps the lead's payload bits: for Length 2 the mask is 0x1f, so c2 85 gives 2 << 6 | 5 =
    // 0x85.
    std::uint32_t Value = Lead & (0x7fu >> Length);
    for (std::size_t I = 1; I < Length; ++I) {
        const auto Next = static_cast<unsigned char>(Text[At + I]);
        if ((Next & 0xc0) != 0x80)
            return {};
        Value = Value << 6 | (Next & 0x3f);
    }
    // Overlong forms, surrogates and what lies beyond Unicode.
    constexpr std::uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (Value < Least[Length] || (Value >= 0xd800 && Value < 0xe000) || Value > 0x10ffff)
        return {};
    return {Value, Length};
}

bool IsControl(std::uint32_t C) {
    return C < 0x20 || C == 0x7f || (C >= 0x80 && C < 0xa0) || C == 0x2028 || C == 0x2029;
}

} // namespace

std::string ShownInLine(std::string_view Text) {
    std::string Result;
    Result.reserve(Text.size());
    char Escape[16];
    for (std::size_t At = 0; At < Text.size();) {
        const TCodePoint C = Decode(Text, At);
        if (C.Length == 0) {
            std::snprintf(Escape, sizeof Escape, "\\x%02x",
                          unsigned(static_cast<unsigned char>(Text[At])));
            Result += Escape;
            // Only one byte is passed over, so a valid character right after a broken lead is
            // still shown: e2 41 becomes \xe2A.
            ++At;
            continue;
        }
        if (C.Value == '\n')
            Result += "\\n";
        else if (C.Value == '\t')
            Result += "\\t";
        else if (C.Value == '\r')
            Result += "\\r";
        else if (IsControl(C.Value)) {
            std::snprintf(Escape, sizeof Escape, "\\u%04x", unsigned(C.Value));
            Result += Escape;
        } else
            Result.append(Text.substr(At, C.Length));
        At += C.Length;
    }
    return Result;
}
