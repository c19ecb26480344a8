#pragma once

#include "payroll/input/source_rows.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tovanic::payroll {

// One sheet of an Office Open XML workbook (.xlsx), row by row, as records
// of typed cells: the first row with a cell that is not empty is the header,
// and every row after it has as many cells as the header has up to its last
// cell that is not empty, or more where it has cells that are not empty
// further right. A record's line is its row's number in the sheet. A number
// is its double, a text its text, a truth value 1 or 0, a formula the value
// the workbook holds for it. A number keeps the number format of its cell's
// style (xl/styles.xml), in the records' formats, which the reader owns; one
// shown as a date or a time is a Date: its serial day (42064 for 2015-03-01). A
// cell with an error value (#N/A) is an error of its record, told by its
// place. The sheet is read as it is inflated, a block at a time.
class WorkbookReader : public RecordSource {
  public:
    // The workbook in the file fd (which stays the caller's, and must be
    // seekable), or in bytes that outlive the reader. `sheet`: the sheet of
    // that name, hidden or not; empty: the one the workbook opens on if it
    // is a visible worksheet, otherwise the first visible worksheet (see
    // chosenSheet). inputName names the input in messages. Throws DataError:
    // not a workbook, two parts of one name, no such sheet or one that is no
    // worksheet, no visible worksheet, a part that is not well-formed or
    // nested too deep; ReadError.
    WorkbookReader(int fd, std::string_view inputName, std::string_view sheet = {});
    WorkbookReader(std::string_view bytes, std::string_view inputName, std::string_view sheet = {});
    ~WorkbookReader() override;
    WorkbookReader(const WorkbookReader &) = delete;
    WorkbookReader &operator=(const WorkbookReader &) = delete;

    bool read(SourceRows &into, std::size_t mostRecords, std::size_t mostBytes) override;
    void beginHeaderSearch() override;
    void headerFound(long line, std::size_t width) override;
    // "Sheet1!C7", "'My sheet'!C7"; "Sheet1!7:7" for the whole row.
    std::string place(long line, std::size_t column) const override;

    // The name of the sheet read.
    const std::string &sheetName() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Whether a file of this name is read as a workbook: it ends in .xlsx, in
// any case.
bool isWorkbookName(std::string_view name);

} // namespace tovanic::payroll
