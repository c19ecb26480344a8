#pragma once

#include <string_view>

namespace tovanic::payroll::workbook {

// Whether the format that spreadsheets build in under this id shows a number
// as a date or a time: 14 to 22 and 45 to 47, and the East Asian dates and
// times of 27 to 36 and 50 to 58.
bool isBuiltInDateFormat(int id);

// Whether a format code shows a number as a date or a time: it has a date or
// time token (y, m, d, h, s, AM/PM, A/P) outside quoted text, characters
// taken as they are (\x, and _x and *x, a space as wide as x and a fill) and
// sections in brackets ([Red], [$-804], [>100]), of which [h], [mm] and [ss],
// elapsed time, count as time.
bool isDateFormatCode(std::string_view code);

} // namespace tovanic::payroll::workbook
