#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// An INI text kept line by line, so that writing values back leaves every
// other section, key, comment and blank line where it was, byte for byte:
// the file is the user's, whatever its encoding and line ends. Lines that
// are written end as the text's first line does. Sections and keys match
// without regard to case; the first of duplicates counts.
class TIniFile {
public:
    TIniFile() = default;
    explicit TIniFile(const QByteArray& Text);

    std::optional<QString> Value(const QString& Section, const QString& Key) const;
    // Replaces the key's value in place, or adds the key at the end of its
    // section, or the section at the end of the text.
    void SetValue(const QString& Section, const QString& Key, const QString& Value);
    QByteArray Text() const;

private:
    struct TLine {
        // As in the text, line break included; the first line keeps any
        // leading byte order marks.
        QByteArray Raw;
        // As read: without byte order marks, line break or carriage returns.
        QString Text;
    };
    void Insert(qsizetype At, const QString& Text);

    // Index of the section's header line, or -1.
    qsizetype FindSection(const QString& Section) const;
    // Index of the key's line within the section that starts at Header.
    qsizetype FindKey(qsizetype Header, const QString& Key) const;
    qsizetype SectionEnd(qsizetype Header) const;

    QList<TLine> FLines;
    QByteArray FLineBreak = "\n";
};
