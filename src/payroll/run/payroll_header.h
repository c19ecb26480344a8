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
    char separator;   // of a text's fields; ',' for a source of cells
    long line = 1;    // where it is
    SourceRows above; // the records above it (titles, notes), as cells
};

// How far the header is looked for: the first records of the input.
inline constexpr std::size_t kHeaderSearchRows = 20;

// Where the header is, and what it must name.
struct HeaderSearch {
    char separator = 0;  // of a text's fields; 0: found with the header
    bool annual = false; // the columns of 2019 are read too
    long row = 0;        // the header's line or sheet row; 0: looked for
};

// Finds the header and the columns the plan reads: the first of the first
// kHeaderSearchRows records (or the row given) that names the pay and the
// months, after trimming the blanks and the unseen characters around the
// names; a text's separator, when none is given, is the first of comma,
// tab and semicolon with which it does. The records above it are kept, as
// cells. When no record names them, the first one's trouble is told, with
// the rows looked at and the cell nearest to a missing name. Throws
// DataError, ReadError.
PayrollHeader readPayrollHeader(RecordSource &source, std::string_view inputName,
                                const HeaderSearch &search);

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
