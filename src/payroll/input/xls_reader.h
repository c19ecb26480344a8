#pragma once

#include "payroll/input/source_rows.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tovanic::payroll {

// The most bytes of an .xls that are read: libfreexl parses a workbook whole,
// every sheet, into memory, several times the size of the file (in a process
// of its own, xls/freexl_cells).
inline constexpr std::uint64_t kMostXlsBytes = std::uint64_t{256} << 20;

// One sheet of an Excel 97-2003 workbook (.xls, BIFF 8), read with libfreexl,
// as records of typed cells by the rules of the .xlsx reader: the rows from
// the first with a cell that is not empty, each as wide as the header once it
// is found (the first of them unless it is looked for), or as its own last
// cell that is not empty; a record's line is its row's number. A number is
// its double, a text its text, a
// truth value 1 or 0, a formula the value the workbook holds for it. A number
// shown as a date or a time is a Date: its serial day in the 1900 date
// system, with the built-in format 14 (a date), 22 (a date and a time) or
// 21 (a time), as libfreexl tells them; a formula's date keeps its cell's
// own format. A cell with an error value (#DIV/0!) is an error of its record.
// What libfreexl leaves out, formulas' values, truth values and error values,
// comes from the workbook's own records (xls/sheet_records), and so do the
// names of the sheets.
class XlsReader : public RecordSource {
  public:
    // The workbook in the file fd, which stays the caller's: a file, or a
    // pipe or a device whose bytes are copied to memory first, kMostXlsBytes
    // at most. `sheet`: the sheet of that name; empty: the first. inputName
    // names the input in messages. Throws DataError: not an .xls, encrypted,
    // damaged, too large, no such sheet; ReadError.
    XlsReader(int fd, std::string_view inputName, std::string_view sheet = {});
    ~XlsReader() override;
    XlsReader(const XlsReader &) = delete;
    XlsReader &operator=(const XlsReader &) = delete;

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

// Whether a file of this name is read as an .xls workbook: it ends in .xls,
// in any case.
bool isXlsName(std::string_view name);

} // namespace tovanic::payroll
