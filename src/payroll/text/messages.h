#pragma once

#include "payroll/input/csv_fields.h"

#include <string>
#include <string_view>

namespace tovanic::payroll {

// A file that cannot be planned: the message line, "FILE:LINE: ..." (no
// program name, no line end).
struct DataError {
    std::string message;
};

// The error of `what` on a line of the input named inputName.
DataError dataError(std::string_view inputName, long line, std::string_view what);
// The error of `what` at a place of the input ("7", "Sheet1!C7").
DataError dataError(std::string_view inputName, std::string_view place, std::string_view what);

// A cell as a message shows it: quoted, on one line, control characters
// written as escapes, and cut short after 60 code points.
std::string shown(std::string_view cell);

// What is wrong with a record the reader cannot take, the column named as
// columnName names it: "COLUMN: ...".
std::string csvErrorText(const CsvError &error, std::string_view columnName);

} // namespace tovanic::payroll
