#pragma once

#include "payroll/csv_reader.h"
#include "payroll/csv_writer.h"

#include <string>
#include <string_view>

namespace tovanic::payroll {

struct PlanOptions {
    bool exact = false; // the window's unrounded amounts instead of cents
};

// A file that cannot be planned: the message line, "FILE:LINE: ..." (no
// program name, no line end).
struct DataError {
    std::string message;
};

// What was planned: the number of rows and the sums of 总税 and 节税 as text.
struct PlanSummary {
    long long rows = 0;
    std::string totalTax;
    std::string saving;
};

// The names of the columns the plan appends, in order.
inline constexpr std::string_view kPlanColumns[] = {
    "月薪", "多一分月数", "月税", "一次性奖金", "奖金税", "总税", "已扣税", "全按月薪总税", "节税"};

// Reads the header and every row, writes each with its plan appended, row by
// row. inputName names the input in messages. Throws DataError, ReadError and
// WriteError; the rows before a DataError have been handed to the writer.
PlanSummary planRows(CsvReader &reader, std::string_view inputName, CsvWriter &writer,
                     const PlanOptions &options);

} // namespace tovanic::payroll
