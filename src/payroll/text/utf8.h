#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovanic::payroll {

// The offset of the first byte that is not UTF-8 in text, or npos. Overlong
// forms, surrogates and code points beyond U+10FFFF are not UTF-8.
std::size_t firstInvalidUtf8(std::string_view text);

// One character of a text taken as UTF-8, leniently: a byte that starts no
// whole sequence stands alone, as its own value, and is `stray`.
struct CodePoint {
    char32_t point;
    std::size_t length; // in bytes, 1 to 4
    bool stray;
};
CodePoint codePointAt(std::string_view text, std::size_t at);

// Appends a code point (below U+110000) in UTF-8.
void appendUtf8(std::string &text, char32_t point);

// How long a spreadsheet, which keeps its texts as UTF-16, counts a text:
// a character beyond the first plane is two units.
std::size_t utf16Units(std::string_view text);

} // namespace tovanic::payroll
