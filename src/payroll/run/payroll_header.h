#pragma once

#include "payroll/input/source_rows.h"
#include "payroll/plan/columns.h"

#include <string_view>

namespace tovanic::payroll {

// The header of a payroll and what it says of the rows after it.
struct PayrollHeader {
    PayrollColumns columns;
    char separator; // of a text's fields; ',' for a source of cells
};

// Reads the first record of the source as the header and finds the columns
// the plan reads (those of 2019 too when `annual`). A text's separator, when
// none is given (0), is the first of comma, tab and semicolon with which the
// header names the columns needed; when none does, the comma's trouble is
// told. Throws DataError, ReadError.
PayrollHeader readPayrollHeader(RecordSource &source, std::string_view inputName, char separator,
                                bool annual);

} // namespace tovanic::payroll
