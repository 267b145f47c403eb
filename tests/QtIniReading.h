#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A stored value read as the window read it on Qt's own text handling
// before every mode read through the core: UTF-8 lines, QString's trimming,
// case-insensitive names, QString::toInt. The core's rules must agree.
inline std::optional<int> QtIniReading(const QByteArray& Text, const QString& Section,
                                       const QString& Key) {
    qsizetype Start = 0;
    while (Text.mid(Start, 3) == "\xEF\xBB\xBF")
        Start += 3;
    bool InSection = false, SectionSeen = false;
    for (QByteArray Bytes : Text.mid(Start).split('\n')) {
        while (Bytes.endsWith('\r'))
            Bytes.chop(1);
        const QString Line = QString::fromUtf8(Bytes);
        const QString T = Line.trimmed();
        if (T.size() >= 2 && T.front() == '[' && T.back() == ']') {
            InSection = !SectionSeen &&
                        T.mid(1, T.size() - 2).trimmed().compare(Section, Qt::CaseInsensitive) == 0;
            SectionSeen = SectionSeen || InSection;
            continue;
        }
        const qsizetype Eq = T.indexOf('=');
        if (InSection && Eq > 0 && !T.startsWith(';') && !T.startsWith('#') &&
            T.left(Eq).trimmed().compare(Key, Qt::CaseInsensitive) == 0) {
            bool Ok = false;
            const int Value = Line.mid(Line.indexOf('=') + 1).trimmed().toInt(&Ok, 10);
            return Ok ? Value : 0;
        }
    }
    return std::nullopt;
}
