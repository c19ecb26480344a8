#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovanic::payroll {

// The pieces of a sheet's SpreadsheetML that the workbook writer makes
// itself, as spreadsheets and this program's reader read them.

// The letters of a column (0 first): A to Z, then AA, AB, ... XFD.
std::string columnLetters(std::size_t column);

// The most bytes putCellText writes for each byte of a text.
inline constexpr std::size_t kMostEscapedBytes = 7;

// Writes a cell's text as the content of an XML element, at `at` with room
// for kMostEscapedBytes a byte of it, and returns where it ends: & < > as
// entities; the characters XML 1.0 cannot hold (the controls but tab and
// line feed, the carriage return that a parser would make a line feed,
// U+FFFE, U+FFFF, halves of surrogate pairs) as _xHHHH_, the escape
// spreadsheets read; an _xHHHH_ that is in the text itself with its
// underscore escaped so (_x005F_), to come back as it was. A byte that
// starts no UTF-8 sequence becomes U+FFFD: the sources hand over UTF-8 only.
char *putCellText(char *at, std::string_view text);

// Whether a text's cell keeps its white space only with xml:space="preserve":
// it starts or ends with a space, a tab or a line feed.
bool needsSpaceKept(std::string_view text);

// The most bytes putSheetNumber writes.
inline constexpr std::size_t kMostSheetNumberBytes = 32;

// Writes the shortest decimal that reads back as the finite `number`, with
// an exponent where that is shorter, as 1E+22 or 1.5E-07; returns its end.
char *putSheetNumber(char *at, double number);

// Writes what putSheetNumber writes for the double nearest to `cents`
// hundredths, from the cents' own digits.
char *putSheetCents(char *at, std::int64_t cents);

} // namespace tovanic::payroll
