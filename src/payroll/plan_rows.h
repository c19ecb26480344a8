#pragma once

#include "payroll/csv_reader.h"
#include "payroll/csv_writer.h"

#include <string>
#include <string_view>

namespace tovanic::payroll {

struct PlanOptions {
    bool exact = false; // the window's unrounded amounts instead of cents
    int workers = 0;    // threads that plan rows; 0: as the machine has cores, up to 4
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
    "月薪",   "多一分月数", "多一分月税", "月税", "一次性奖金",
    "奖金税", "总税",       "已扣税",     "全按月薪总税", "节税"};

// Reads the header and every row and writes each with its plan appended, in
// the order read. Rows are read and written on the calling thread, in batches
// of a few thousand, and planned on worker threads meanwhile; a handful of
// batches at a time are on their way. inputName names the input in messages.
// Throws DataError, ReadError and WriteError; every row before the one that
// failed has been handed to the output.
PlanSummary planRows(CsvReader &reader, std::string_view inputName, OutputBuffer &output,
                     const PlanOptions &options);

} // namespace tovanic::payroll
