#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovanic::payroll::workbook {

// The bounds of a sheet.
inline constexpr std::size_t kColumns = 16384; // A to XFD
inline constexpr long kRows = 1048576;

// "A" for column 0, "AA" for 26.
std::string columnLetters(std::size_t column);

enum class Reference { Good, Malformed, BeyondColumns };

// "C7": column 2, row 7.
Reference parseReference(std::string_view text, std::size_t &column, long &row);

// "Sheet1!C7", "'My sheet'!C7"; "Sheet1!7:7" for kNoColumn.
std::string sheetPlace(std::string_view sheet, long line, std::size_t column);

} // namespace tovanic::payroll::workbook
