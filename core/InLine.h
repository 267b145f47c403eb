#pragma once

#include <string>
#include <string_view>

// A name typed by the user or given by the system, fit for the one line of a message: line
// breaks, tabs and every other control character as escapes, so that no name can break the
// line or move the terminal's cursor. UTF-8 in and out; a byte that is no UTF-8 as \xHH.
std::string ShownInLine(std::string_view Text);
