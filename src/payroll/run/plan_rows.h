#pragma once

#include "core/cents_engine/deduction_caps.h"
#include "core/cents_engine/schedules.h"
#include "payroll/input/source_rows.h"
#include "payroll/output/plan_output.h"
#include "payroll/run/batch.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovanic::payroll {

struct PlanOptions {
    bool exact = false; // the window's unrounded amounts instead of cents (2011-09 only)
    // The rules the rows are planned under; nullptr: the default, 2011-09.
    const cents::Rules *rules = nullptr;
    bool foldBonus = false; // 2019: no bonus, everything paid as wages
    // 2019: the tax year, for the caps of the deductions, the exemptions from
    // the settlement and the end of a bonus taxed on its own.
    int year = 2019;
    // Threads that plan rows; 0: as many as the CPUs the process may run on,
    // and none on one CPU, where the reading thread plans.
    int workers = 0;
    bool check = false; // read and check every row, write nothing
    // The input's columns named as a plan's are an earlier plan's, dropped
    // and planned anew; without it, an input with such columns is refused.
    bool replacePlan = false;
    // The line or sheet row of the header; 0: the first of the first rows
    // that names the columns the plan needs.
    long headerRow = 0;
    // The encoding of a text output that may not hold every character (not
    // UTF-8, UTF-16 or GB18030): the carried cells are checked for it, and
    // a cell it cannot hold is a bad row. Empty: none to check.
    std::string outputEncoding;
    // What separates the fields (, ; tab |); 0: of comma, tab and semicolon,
    // the one with which the header names the columns the plan needs.
    char separator = 0;
    // For a caller that keeps the whole plan to show it: the rows after a
    // bad one are handed to the output too, and so is each bad row whose
    // cells were found, with no plan (every value empty); each row comes
    // with its line (PlannedRows::lines).
    bool keepEveryRow = false;
    // The most messages on bad rows the summary keeps.
    std::size_t mostMessages = kMostRowMessages;
    // Set on another thread to stop: looked at between batches, and planRows
    // then throws Cancelled once the batches on their way are back.
    const std::atomic<bool> *cancel = nullptr;
    // Counted up by the records read, for another thread to show.
    std::atomic<long long> *recordsRead = nullptr;
};

// planRows stopped by PlanOptions::cancel.
struct Cancelled {};

// What was planned: the number of rows and the sums of 总税 and 节税 as text;
// under the rules of 2019 also the rows whose months worked and months left
// pass 12, those whose monthly deductions pass the month's wage, those with
// a deduction above its cap (planned with the cap) and those with both
// 住房贷款利息 and 住房租金 (planned with the larger).
struct PlanSummary {
    long long rows = 0;
    std::string totalTax;
    std::string saving;
    long long moreThan12Months = 0;
    long long deductionsAboveWage = 0;
    long long overCap = 0;
    std::array<long long, cents::kDeductionItems> overCapOf{}; // by cents::DeductionItem
    long long bothHousing = 0;
    long long emptyRows = 0;       // rows whose cells are all empty, skipped
    long long replacedColumns = 0; // of an earlier plan, dropped (replacePlan)
    long long rowsAboveHeader = 0; // titles and notes above the header
    long long hiddenRows = 0;      // of the rows planned, those the sheet hides
    // The rows that cannot be planned: how many, and the messages of the
    // first kMostRowMessages ("FILE:LINE: ...").
    long long badRows = 0;
    std::vector<std::string> messages;
    std::vector<long> messageLines; // the line or sheet row of each message's row
};

// The workers planRows starts when PlanOptions::workers is 0, for `cpus`
// CPUs to run on.
int workersFor(int cpus);
// The CPUs the calling thread may run on.
int usableCpus();

// Reads the header and every row and hands each with its plan to the
// output, in the order read. The calling thread reads whole records, in
// batches of a few thousand rows or 1 MiB, and gives the output the rows
// planned; worker threads split, check and plan the batches meanwhile (and
// write them as CSV for a text output), as many batches at a time as hold a
// few tens of MiB. inputName names the input in messages. A row that cannot
// be planned does not stop the reading: every row is checked, each bad one
// is told in the summary, and no row from the first bad one on is written.
// Throws DataError (the header), ReadError and WriteError; every row before
// the one that failed has been handed to the output.
PlanSummary planRows(RecordSource &reader, std::string_view inputName, PlanOutput &output,
                     const PlanOptions &options);

} // namespace tovanic::payroll
