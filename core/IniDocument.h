#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An INI text kept line by line, so that writing values back leaves every
// other section, key, comment and blank line where it was, byte for byte:
// the file is the user's, whatever its encoding and line ends. Lines that
// are written end as the text's first line does. Sections and keys match
// by the rules of IniText.h; the first of duplicates counts.
class TIniDocument {
public:
    TIniDocument() = default;
    explicit TIniDocument(std::string_view Text);

    // The key's value as the line holds it after its "=".
    std::optional<std::string> Value(std::string_view Section, std::string_view Key) const;
    // Replaces the key's value in place, or adds the key at the end of its
    // section, or the section at the end of the text.
    void SetValue(std::string_view Section, std::string_view Key, std::string_view Value);
    std::string Text() const;

private:
    struct TLine {
        // As in the text, line break included; the first line keeps any
        // leading byte order marks.
        std::string Raw;
        // As read: without byte order marks, line break or carriage returns.
        std::string Content;
    };
    void Insert(std::size_t At, std::string Content);

    // Index of the section's header line, if there is one.
    std::optional<std::size_t> FindSection(std::string_view Section) const;
    // Index of the key's line within the section that starts at Header.
    std::optional<std::size_t> FindKey(std::size_t Header, std::string_view Key) const;
    std::size_t SectionEnd(std::size_t Header) const;

    std::vector<TLine> FLines;
    std::string FLineBreak = "\n";
};
