#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// An INI text kept line by line, so that writing values back leaves every
// other section, key, comment and blank line where it was. Sections and
// keys match without regard to case; the first of duplicates counts.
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
    // Index of the section's header line, or -1.
    qsizetype FindSection(const QString& Section) const;
    // Index of the key's line within the section that starts at Header.
    qsizetype FindKey(qsizetype Header, const QString& Key) const;
    qsizetype SectionEnd(qsizetype Header) const;

    QStringList FLines;
    bool FBom = false;
};
