#pragma once

#include "payroll/input/source_rows.h"
#include "payroll/plan/columns.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace tovanic::payroll {

// The header of a payroll and what it says of the rows after it.
struct PayrollHeader {
    PayrollColumns columns;
    char separator; // of a text's fields; ',' for a source of cells
    long line = 1;  // where it is
};

// Reads the first record of the source as the header and finds the columns
// the plan reads (those of 2019 too when `annual`). A text's separator, when
// none is given (0), is the first of comma, tab and semicolon with which the
// header names the columns needed; when none does, the comma's trouble is
// told. Throws DataError, ReadError.
PayrollHeader readPayrollHeader(RecordSource &source, std::string_view inputName, char separator,
                                bool annual);

// The input's columns that the output carries, in order: all of them, but,
// with `replacePlan`, those of an earlier plan (named as a column of either
// plan, and not read by this one), which the new plan replaces. Throws the
// DataError that tells the columns of `planColumns` the input has already,
// when it has any and not `replacePlan`: a second column of one name would
// be read as the first.
std::vector<std::size_t> carriedColumns(const PayrollHeader &header, const RecordSource &source,
                                        std::string_view inputName,
                                        std::span<const std::string_view> planColumns,
                                        bool replacePlan);

} // namespace tovanic::payroll
