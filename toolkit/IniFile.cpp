/*
 * Splits an INI text at its line feeds and keeps each line twice, as raw bytes and as decoded
 * text. Lookups scan the decoded lines from the top on each call, so an inserted line leaves no
 * index to update. SetValue finds its place with the same searches Value uses, then replaces or
 * inserts a line, and Text joins the raw bytes again.
 */
#include "IniFile.h"

namespace {

// The name of a "[Section]" line, or nothing for any other line.
std::optional<QString> HeaderName(const QString& Line) {
    const QString T = Line.trimmed();
    // The size test comes first because front and back need a non-empty string. "[ Main ]" gives
    // "Main", and "[]" gives an empty name.
    if (T.size() >= 2 && T.front() == '[' && T.back() == ']')
        return T.mid(1, T.size() - 2).trimmed();
    return std::nullopt;
}

bool IsComment(const QString& T) {
    return T.startsWith(';') || T.startsWith('#');
}

bool Same(const QString& A, const QString& B) {
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

} // namespace

TIniFile::TIniFile(const QByteArray& Text) {
    // A byte order mark is never read as part of the first line, however
    // many there are.
    static const QByteArray Bom("\xEF\xBB\xBF");
    qsizetype TextStart = 0;
    while (Text.mid(TextStart, 3) == Bom)
        TextStart += 3;
    const qsizetype FirstBreak = Text.indexOf('\n');
    if (FirstBreak > 0 && Text[FirstBreak - 1] == '\r')
        FLineBreak = "\r\n";
    qsizetype Start = 0;
    while (Start < Text.size()) {
        const qsizetype Break = Text.indexOf('\n', Start);
        const qsizetype End = Break < 0 ? Text.size() : Break + 1;
        // For "a=1\r\nb=2" the first line has five raw bytes and the text "a=1"; the last has no
        // break and ends at the text's size, 8.
        const qsizetype From = Start == 0 ? TextStart : Start;
        QByteArray Content = Text.mid(From, (Break < 0 ? End : Break) - From);
        while (Content.endsWith('\r'))
            Content.chop(1);
        FLines.append({Text.mid(Start, End - Start), QString::fromUtf8(Content)});
        Start = End;
    }
}

qsizetype TIniFile::FindSection(const QString& Section) const {
    for (qsizetype I = 0; I < FLines.size(); ++I)
        if (const auto Name = HeaderName(FLines[I].Text); Name && Same(*Name, Section))
            return I;
    return -1;
}

qsizetype TIniFile::SectionEnd(qsizetype Header) const {
    qsizetype I = Header + 1;
    // Any header ends the section, even one that repeats its name, so keys below the repeat are
    // not found.
    while (I < FLines.size() && !HeaderName(FLines[I].Text))
        ++I;
    return I;
}

qsizetype TIniFile::FindKey(qsizetype Header, const QString& Key) const {
    const qsizetype End = SectionEnd(Header);
    for (qsizetype I = Header + 1; I < End; ++I) {
        const QString T = FLines[I].Text.trimmed();
        const qsizetype Eq = T.indexOf('=');
        // A line that starts with '=' has no key and is passed over.
        if (Eq > 0 && !IsComment(T) && Same(T.left(Eq).trimmed(), Key))
            return I;
    }
    return -1;
}

std::optional<QString> TIniFile::Value(const QString& Section, const QString& Key) const {
    const qsizetype Header = FindSection(Section);
    if (Header < 0)
        return std::nullopt;
    const qsizetype Line = FindKey(Header, Key);
    if (Line < 0)
        return std::nullopt;
    const QString& Text = FLines[Line].Text;
    // Taken from the first '=' and not trimmed: "Key = a=b" gives " a=b".
    return Text.mid(Text.indexOf('=') + 1);
}

void TIniFile::Insert(qsizetype At, const QString& Text) {
    // A last line without a line break gets one when a line follows it.
    if (At == FLines.size() && At > 0 && !FLines.back().Raw.endsWith('\n'))
        FLines.back().Raw += FLineBreak;
    FLines.insert(At, {Text.toUtf8() + FLineBreak, Text});
}

void TIniFile::SetValue(const QString& Section, const QString& Key, const QString& Value) {
    const QString Entry = Key + '=' + Value;
    qsizetype Header = FindSection(Section);
    if (Header < 0) {
        Insert(FLines.size(), '[' + Section + ']');
        Insert(FLines.size(), Entry);
        return;
    }
    if (const qsizetype Line = FindKey(Header, Key); Line >= 0) {
        // The whole line is rewritten, so its old spacing and key spelling go. A key line follows
        // a header, so it is never the first line, which holds the byte order marks.
        FLines[Line] = {Entry.toUtf8() + FLineBreak, Entry};
        return;
    }
    // After the section's last entry, before any blank lines that part it
    // from the next section.
    qsizetype At = SectionEnd(Header);
    // With the header at 0, entries at 1 and 2, a blank at 3 and the next header at 4, At goes
    // from 4 to 3. In a section of blank lines it stops right below the header.
    while (At > Header + 1 && FLines[At - 1].Text.trimmed().isEmpty())
        --At;
    Insert(At, Entry);
}

QByteArray TIniFile::Text() const {
    QByteArray Out;
    for (const TLine& Line : FLines)
        Out += Line.Raw;
    return Out;
}
