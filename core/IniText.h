#pragma once

#include <string_view>

// The settings file's text as the window has always read it: UTF-8 where a
// malformed sequence is one U+FFFD, blanks as Unicode knows them, names
// without regard to case, numbers as whole decimal integers. Every mode
// reads the file through these rules, so every mode finds the same values.

// Blanks off both ends: Unicode's separators and the ASCII controls that
// space text.
std::string_view TrimmedText(std::string_view Text);

// Two names alike without regard to case: ASCII letters, and the Kelvin
// sign and the long s, which fold to a k and an s.
bool SameName(std::string_view A, std::string_view B);

// A whole decimal number, optionally signed, with blanks around it and up
// to a NUL; anything else, or a number out of int's range, reads as 0.
int ToInteger(std::string_view Text);
