#pragma once

#include "payroll/output/plan_output.h"

#include <memory>
#include <string>
#include <string_view>

namespace tovanic::payroll {

// The name a sheet may have for `wanted`: the characters a sheet's name may
// not hold ([]:*?/\ and controls) as '_', at most 31 UTF-16 units, no
// apostrophe first or last; "Sheet1" for a name left empty or one a
// spreadsheet keeps for itself.
std::string sheetNameFor(std::string_view wanted);

// No temporary file can be made where the workbook is built (TMPDIR, or
// /tmp): the folder is missing, is no folder, may not be written or is full.
struct TemporaryDirectoryError {
    std::string directory;
    int error; // errno
};

// The plan as an Office Open XML workbook (.xlsx) of one sheet: the header
// row bold and frozen, each column as wide as its longest cell (within
// bounds), the plan's amounts as numbers shown with two decimals. An input
// cell keeps its kind (a workbook's text stays text, a number stays a
// number); of a text file's fields, those of the columns the plan reads are
// numbers where they read as one, the others text. A date is its number in
// the display format it came with (the rows' formats), so that it shows as
// it did. The workbook is built in private temporary files and copied to fd
// by finish(), so that fd may be a pipe or a device.
//
// The workbook's parts but the sheet are written by libxlsxwriter; the
// sheet's XML is made here, a batch of rows at a time on the workers (by
// prepare; by write for rows not prepared), each batch deflated apart, and
// put in the archive with libzip as it is.
class WorkbookOutput : public PlanOutput {
  public:
    // fd stays the caller's; outputName names the output in messages.
    // sheetName: the sheet's name, as sheetNameFor makes it. Throws
    // TemporaryDirectoryError when the temporary file cannot be made, or
    // its folder has no room for a small workbook, before the library is
    // started, which would tell of it in lines of its own.
    explicit WorkbookOutput(int fd, std::string_view outputName, std::string sheetName = "Sheet1");
    ~WorkbookOutput() override;
    WorkbookOutput(const WorkbookOutput &) = delete;
    WorkbookOutput &operator=(const WorkbookOutput &) = delete;

    Form form() const override { return Form::Sheet; }
    // Writes the header row, and the rows above it.
    void begin(const PlanLayout &layout) override;
    // Makes the rows' piece of the sheet, when their formats are the
    // layout's.
    void prepare(PlannedRows &rows, std::size_t firstRow) const override;
    // Rows prepared for where the sheet is go in as they are; others are
    // made here.
    void write(const PlannedRows &rows) override;
    // Closes the workbook and writes it to fd. Throws WriteError.
    // write throws DataError for what a sheet cannot hold: "OUT:ROW: COLUMN:
    // ..." for a text of more than 32767 characters (UTF-16 units),
    // "OUT: ..." for more than 1048576 rows or 16384 columns.
    void finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace tovanic::payroll
