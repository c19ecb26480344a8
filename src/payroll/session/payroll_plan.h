#pragma once

#include "core/cents_engine/schedules.h"
#include "payroll/input/source_rows.h"
#include "payroll/output/plan_output.h"
#include "payroll/plan/row_cells.h"
#include "payroll/run/plan_rows.h"
#include "payroll/session/row_store.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tovanic::payroll {

// How a payroll is read, as tovanic-plan's options say it.
struct ReadOptions {
    std::string encoding; // of a text (--encoding); empty: guessed
    std::string sheet;    // of a workbook (--sheet); empty: the tab it opens on
    long headerRow = 0;   // --header-row; 0: looked for
    char separator = 0;   // --separator; 0: found with the header
    bool replacePlan = false;
};

// The schedule a payroll is planned under (--rules, --fold-bonus, --exact).
struct Schedule {
    const cents::Rules *rules = nullptr; // nullptr: the default, 2011-09
    bool foldBonus = false;
    bool exact = false;
    int workers = 0; // as PlanOptions::workers
    // 2019: the tax year (as PlanOptions::year); 0: the year of the clock.
    int year = 0;
};

// What a plan on its way tells another thread, which may stop it.
struct PlanProgress {
    std::atomic<long long> records{0};    // read so far
    std::atomic<long long> bytes{0};      // of a text, read so far
    std::atomic<long long> totalBytes{0}; // of a text, its size; 0: not known
    std::atomic<bool> cancel{false};
};

inline constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);

// A row that could not be planned.
struct BadRow {
    std::string place;   // as tovanic-plan's message names it: "pay.csv:7", "pay.xlsx:工资!C7"
    std::string message; // the whole of that message
    long line = 0;       // of its record
    std::size_t row = kNoRow; // in the plan, where its cells were found
};

// A cell of a row, owned, as the input typed it.
struct InputCell {
    CellKind kind = CellKind::Empty;
    std::string text;  // Field, Text: what it says
    double number = 0; // Number, Date, Truth
    std::uint32_t format = 0;
    std::string shown; // as the table shows it

    Cell cell() const { return Cell(kind, text, number, format); }
};

// The input of one row: the names of the header and the row's cells.
struct RowInput {
    long line = 0;
    std::vector<std::string> names;
    std::vector<InputCell> cells;
    // The cell each PlanCell is in, of `cells`; kNoColumn: the input has none.
    std::array<std::size_t, kPlanCellCount> columns{};

    // The cells a plan reads, views into this row.
    RowCells planCells() const;
};

class PayrollPlan;

struct PlanResult {
    enum class Status { Planned, Cancelled, Failed };
    Status status = Status::Failed;
    std::unique_ptr<PayrollPlan> plan; // Planned: every row, good and bad
    std::string error;                 // Failed: the message tovanic-plan would give
};

// Reads the payroll at `path` by the same readers and rules as tovanic-plan
// and plans it on worker threads, keeping every row: those after a bad one,
// and the bad ones whose cells were found, without a plan. Messages name the
// input by its file name. Cancelled: nothing is kept. Never throws.
PlanResult planPayroll(const std::string &path, const ReadOptions &read, const Schedule &schedule,
                       PlanProgress &progress);

// How a plan is saved.
enum class SaveForm {
    Text,     // CSV, in the input's encoding as tovanic-plan writes it
    Workbook, // .xlsx
};

struct SaveResult {
    enum class Status {
        Saved,
        BadRows,  // refused, as tovanic-plan drops its output when a row is bad
        SameFile, // refused: the output is the input file
        Failed,   // `error` says why; the file is as it was
    };
    Status status = Status::Failed;
    std::string error;
};

// A payroll planned: its header, every row's cells and plan values, and the
// bad rows. Immutable once made: any thread may read it.
class PayrollPlan {
  public:
    PayrollPlan(const PayrollPlan &) = delete;
    PayrollPlan &operator=(const PayrollPlan &) = delete;

    // The input's columns carried, then the plan's.
    std::size_t columnCount() const { return names_.size(); }
    std::size_t carriedCount() const { return layout_.header.size(); }
    const std::vector<std::string> &columnNames() const { return names_; }
    std::size_t rowCount() const { return rows_.size(); }
    // The line or sheet row that row `row` was read from.
    long line(std::size_t row) const { return rows_.line(row); }
    // The row could not be planned: its plan's values are empty.
    bool bad(std::size_t row) const;
    // A cell's text as tovanic-plan's CSV has it (unquoted): a carried cell as
    // its format shows it, a plan value as written.
    std::string text(std::size_t row, std::size_t column) const;
    Cell cell(std::size_t row, std::size_t column) const { return rows_.cell(row, column); }
    PlanValue value(std::size_t row, std::size_t k) const { return rows_.value(row, k); }
    RowInput input(std::size_t row) const;

    const std::vector<BadRow> &badRows() const { return badRows_; }
    // Of every bad row, told or not (badRows holds the first kMostBadRows).
    long long badRowCount() const { return summary_.badRows; }
    // The bad row of a plan's row, or nullptr.
    const BadRow *badRowOf(std::size_t row) const;
    // The row read from this line (the last one starting on or before it), or kNoRow.
    std::size_t rowAtLine(long line) const;
    // The text of a line of a text input, as decoded (at most a few KiB), read
    // from the file again; empty for a workbook, or a file no longer there.
    std::string sourceLine(long line) const;
    const PlanSummary &summary() const { return summary_; }
    const std::string &inputName() const { return inputName_; }
    const std::string &sheetName() const { return sheetName_; } // empty for a text
    // The bytes its rows hold, about.
    std::size_t heldBytes() const { return rows_.heldBytes(); }

    // Writes the plan to `path` under tovanic-plan's output rules: the file
    // replaced whole or not at all, a device written as it is, a text in the
    // input's encoding (UTF-16 little-endian after a mark, a UTF-8 input's
    // mark kept). A plan with bad rows is not saved.
    SaveResult save(const std::string &path, SaveForm form) const;

    // The most bad rows kept with their messages; the others are counted.
    static constexpr std::size_t kMostBadRows = 10000;

  private:
    friend class KeptRows;
    friend PlanResult planPayroll(const std::string &, const ReadOptions &, const Schedule &,
                                  PlanProgress &);
    PayrollPlan(std::size_t carried, std::size_t values) : rows_(carried, values) {}
    void finish(PlanSummary summary);
    void writeText(int fd) const;
    void writeWorkbook(int fd, const std::string &path) const;

    std::string inputPath_, inputName_, sheetName_;
    std::string encoding_; // of a text input
    bool utf8Mark_ = false;
    PlanLayout layout_;
    SourceRows above_;                  // the layout's
    std::vector<NumberFormat> formats_; // of the source's numbers
    std::vector<std::string> names_;
    std::array<std::size_t, kPlanCellCount> planCellColumns_{};
    RowStore rows_;
    PlanSummary summary_;
    std::vector<BadRow> badRows_;
};

} // namespace tovanic::payroll
