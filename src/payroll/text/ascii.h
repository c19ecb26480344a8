#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace tovanic::payroll {

// The letters A to Z as a to z; every other byte, UTF-8 ones included, as it
// is. Names the program matches (columns, encodings, file endings) are ASCII.
constexpr char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string lowerAsciiCopy(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), lowerAscii);
    return lower;
}

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

inline bool endsWithIgnoringAsciiCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           equalsIgnoringAsciiCase(text.substr(text.size() - end.size()), end);
}

// The blanks around an amount in a cell: spaces and tabs.
inline constexpr std::string_view kBlanks = " \t";
// XML's white space, around a value in a workbook's part.
inline constexpr std::string_view kXmlSpace = " \t\n\r";

// The text without the bytes of `blanks` at its ends. Inline, with the
// blanks looked for byte by byte: most cells have none, and a call into the
// C library for each would cost more than the cell.
inline std::string_view trimmed(std::string_view text, std::string_view blanks = kBlanks) {
    const auto isBlank = [blanks](char c) {
        for (const char blank : blanks)
            if (c == blank)
                return true;
        return false;
    };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace tovanic::payroll
