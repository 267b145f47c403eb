/*
 * Keeps an INI text as a list of lines, each held twice: Raw is what Text writes back, Content is
 * what lookups read. Value and SetValue find the header with FindSection, then the key with
 * FindKey, which stops at SectionEnd. Nothing is indexed, so each lookup scans the lines again,
 * and a line index holds only until Insert shifts the lines behind it.
 */
#include "IniDocument.h"

#include "IniText.h"

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";

// The name of a "[Section]" line, or nothing for any other line.
std::optional<std::string_view> HeaderName(std::string_view Line) {
    const std::string_view T = TrimmedText(Line);
    // The size test comes first because front and back need a non-empty text. "[ A ]" gives "A",
    // and "[]" gives an empty name.
    if (T.size() >= 2 && T.front() == '[' && T.back() == ']')
        return TrimmedText(T.substr(1, T.size() - 2));
    return std::nullopt;
}

// T must not be empty; FindKey makes sure by having found an "=" in it first.
bool IsComment(std::string_view T) {
    return T.front() == ';' || T.front() == '#';
}

} // namespace

TIniDocument::TIniDocument(std::string_view Text) {
    // A byte order mark is never read as part of the first line, however
    // many there are.
    std::size_t TextStart = 0;
    while (Text.substr(TextStart, Bom.size()) == Bom)
        TextStart += Bom.size();
    const std::size_t FirstBreak = Text.find('\n');
    if (FirstBreak != std::string_view::npos && FirstBreak > 0 && Text[FirstBreak - 1] == '\r')
        FLineBreak = "\r\n";
    std::size_t Start = 0;
    while (Start < Text.size()) {
        const std::size_t Break = Text.find('\n', Start);
        const std::size_t End = Break == std::string_view::npos ? Text.size() : Break + 1;
        // Only Content skips the leading marks; Raw is cut from Start, so they are written back.
        const std::size_t From = Start == 0 ? TextStart : Start;
        std::string_view Content =
            Text.substr(From, (Break == std::string_view::npos ? End : Break) - From);
        while (!Content.empty() && Content.back() == '\r')
            Content.remove_suffix(1);
        // Each line is UTF-8 text of its own, which drops one byte order
        // mark at its start.
        if (Content.substr(0, Bom.size()) == Bom)
            Content.remove_prefix(Bom.size());
        FLines.push_back({std::string(Text.substr(Start, End - Start)), std::string(Content)});
        Start = End;
    }
}

std::optional<std::size_t> TIniDocument::FindSection(std::string_view Section) const {
    for (std::size_t I = 0; I < FLines.size(); ++I)
        if (const auto Name = HeaderName(FLines[I].Content); Name && SameName(*Name, Section))
            return I;
    return std::nullopt;
}

// One past the section's last line: the next header of whatever name, or the line count for the
// last section.
std::size_t TIniDocument::SectionEnd(std::size_t Header) const {
    std::size_t I = Header + 1;
    while (I < FLines.size() && !HeaderName(FLines[I].Content))
        ++I;
    return I;
}

std::optional<std::size_t> TIniDocument::FindKey(std::size_t Header, std::string_view Key) const {
    const std::size_t End = SectionEnd(Header);
    for (std::size_t I = Header + 1; I < End; ++I) {
        const std::string_view T = TrimmedText(FLines[I].Content);
        const std::size_t Eq = T.find('=');
        // A line that starts with "=" has no key and is passed over.
        if (Eq != 0 && Eq != std::string_view::npos && !IsComment(T) &&
            SameName(TrimmedText(T.substr(0, Eq)), Key))
            return I;
    }
    return std::nullopt;
}

std::optional<std::string> TIniDocument::Value(std::string_view Section,
                                               std::string_view Key) const {
    const auto Header = FindSection(Section);
    if (!Header)
        return std::nullopt;
    const auto Line = FindKey(*Header, Key);
    if (!Line)
        return std::nullopt;
    const std::string& Content = FLines[*Line].Content;
    // Splits at the first "=", which FindKey has proved is there. Blanks and later signs stay: "a
    // = b=c" gives " b=c", so trimming is left to the reader of the value.
    return Content.substr(Content.find('=') + 1);
}

void TIniDocument::Insert(std::size_t At, std::string Content) {
    // A last line without a line break gets one when a line follows it.
    if (At == FLines.size() && At > 0 && !FLines.back().Raw.ends_with('\n'))
        FLines.back().Raw += FLineBreak;
    std::string Raw = Content + FLineBreak;
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(At),
                  {std::move(Raw), std::move(Content)});
}

void TIniDocument::SetValue(std::string_view Section, std::string_view Key,
                            std::string_view Value) {
    std::string Entry = std::string(Key) + '=' + std::string(Value);
    const auto Header = FindSection(Section);
    if (!Header) {
        Insert(FLines.size(), '[' + std::string(Section) + ']');
        // The size is read again after the header went in, so the entry lands below it.
        Insert(FLines.size(), std::move(Entry));
        return;
    }
    if (const auto Line = FindKey(*Header, Key)) {
        // The whole line is rewritten: the key takes the caller's spelling, blanks around the "="
        // go, and the line ends in FLineBreak even if it had no break.
        FLines[*Line] = {Entry + FLineBreak, Entry};
        return;
    }
    // After the section's last entry, before any blank lines that part it
    // from the next section.
    std::size_t At = SectionEnd(*Header);
    // With the header at 0, an entry at 1, blanks at 2 and 3 and the next header at 4, At goes
    // from 4 to 2. It stops right below the header when the section holds only blanks.
    while (At > *Header + 1 && TrimmedText(FLines[At - 1].Content).empty())
        --At;
    Insert(At, std::move(Entry));
}

std::string TIniDocument::Text() const {
    std::string Out;
    for (const TLine& Line : FLines)
        Out += Line.Raw;
    return Out;
}
