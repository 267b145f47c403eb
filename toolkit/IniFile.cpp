#include "IniFile.h"

namespace {

// The name of a "[Section]" line, or nothing for any other line.
std::optional<QString> HeaderName(const QString& Line) {
    const QString T = Line.trimmed();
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
    // A byte order mark is kept for writing back, but never read as part of
    // the first line, however many there are.
    static const QByteArray Bom("\xEF\xBB\xBF");
    qsizetype Start = 0;
    while (Text.mid(Start, 3) == Bom)
        Start += 3;
    FBom = Start > 0;
    FLines = QString::fromUtf8(Text.mid(Start)).split('\n');
    // A final line break leaves no line of its own behind it.
    if (!FLines.isEmpty() && FLines.back().isEmpty())
        FLines.removeLast();
    // Lines are written back ending in a line feed alone, so every carriage
    // return before it goes, or each save would eat one more.
    for (QString& Line : FLines)
        while (Line.endsWith('\r'))
            Line.chop(1);
}

qsizetype TIniFile::FindSection(const QString& Section) const {
    for (qsizetype I = 0; I < FLines.size(); ++I)
        if (const auto Name = HeaderName(FLines[I]); Name && Same(*Name, Section))
            return I;
    return -1;
}

qsizetype TIniFile::SectionEnd(qsizetype Header) const {
    qsizetype I = Header + 1;
    while (I < FLines.size() && !HeaderName(FLines[I]))
        ++I;
    return I;
}

qsizetype TIniFile::FindKey(qsizetype Header, const QString& Key) const {
    const qsizetype End = SectionEnd(Header);
    for (qsizetype I = Header + 1; I < End; ++I) {
        const QString T = FLines[I].trimmed();
        const qsizetype Eq = T.indexOf('=');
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
    const QString& Text = FLines[Line];
    return Text.mid(Text.indexOf('=') + 1);
}

void TIniFile::SetValue(const QString& Section, const QString& Key, const QString& Value) {
    const QString Entry = Key + '=' + Value;
    qsizetype Header = FindSection(Section);
    if (Header < 0) {
        FLines.append('[' + Section + ']');
        FLines.append(Entry);
        return;
    }
    if (const qsizetype Line = FindKey(Header, Key); Line >= 0) {
        FLines[Line] = Entry;
        return;
    }
    // After the section's last entry, before any blank lines that part it
    // from the next section.
    qsizetype At = SectionEnd(Header);
    while (At > Header + 1 && FLines[At - 1].trimmed().isEmpty())
        --At;
    FLines.insert(At, Entry);
}

QByteArray TIniFile::Text() const {
    QByteArray Out = FBom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const QString& Line : FLines) {
        Out += Line.toUtf8();
        Out += '\n';
    }
    return Out;
}
