#pragma once

#include "payroll/input/source_rows.h"

#include <charconv>
#include <cstddef>
#include <string>

namespace tovanic::payroll {

// The longest fixed form of a finite double (327 characters) and room to spare.
inline constexpr std::size_t kMostNumberBytes = 400;

// Writes a number as the shortest decimal that reads back as the same
// double, without an exponent (1234.56, 0.30000000000000004, 1e20 as
// 100000000000000000000), and returns where it ends.
inline char *putShortestDecimal(char *at, double number) {
    return std::to_chars(at, at + kMostNumberBytes, number, std::chars_format::fixed).ptr;
}

// Appends what a cell says as a text shows it: a text as it is, a number
// (and a date's number) as putShortestDecimal writes it, a truth value as
// TRUE or FALSE, an empty cell as nothing.
inline void appendCellText(std::string &out, const Cell &cell) {
    switch (cell.kind) {
    case CellKind::Empty:
        return;
    case CellKind::Field:
    case CellKind::Text:
        out += cell.text;
        return;
    case CellKind::Number:
    case CellKind::Date: {
        char digits[kMostNumberBytes];
        out.append(digits, putShortestDecimal(digits, cell.number));
        return;
    }
    case CellKind::Truth:
        out += cell.number != 0 ? "TRUE" : "FALSE";
        return;
    }
}

inline std::string cellText(const Cell &cell) {
    std::string text;
    appendCellText(text, cell);
    return text;
}

} // namespace tovanic::payroll
