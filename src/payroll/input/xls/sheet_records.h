#pragma once

#include "payroll/input/source_rows.h"
#include "payroll/input/xls/compound_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovanic::payroll::xls {

// The records of an .xls workbook's stream (BIFF 8) that libfreexl passes
// over or merges: a formula's value (it leaves the cell empty), a truth value
// and an error value (it makes both a number), the rows a sheet stores, and
// the cell formats by which a formula's number is shown as a date.

// A workbook's stream that is not BIFF 8 as this reader takes it: damaged,
// or of an older version.
struct BadRecords {
    std::string what;
    bool damaged = true;
};

// What the workbook's globals say.
struct Globals {
    bool encrypted = false;                 // by a password: the records after are not readable
    bool dates1904 = false;                 // serial days counted from 1904-01-01
    std::vector<std::uint16_t> cellFormats; // the number format of each cell format (XF)
    std::vector<std::pair<std::uint16_t, std::string>> formatCodes; // the workbook's own
    std::vector<std::uint32_t> sheetOffsets; // where each sheet's records start, in order
    std::vector<std::string> sheetNames;     // in UTF-8, in the same order

    // How cell format `xf` shows a number as a date or a time; none when
    // it does not.
    std::optional<NumberFormat> dateFormat(std::uint16_t xf) const;
};

// Reads the globals, from the start of the stream. Throws BadRecords,
// BadCompoundFile and ReadError.
Globals readGlobals(CompoundStream &stream);

// A cell whose value the sheet's records give and libfreexl does not.
struct RecordCell {
    std::uint16_t row = 0, column = 0;
    CellKind kind = CellKind::Empty; // Empty: an error value, or a text of nothing
    std::uint16_t xf = 0;            // its cell format, for a number shown as a date
    std::uint32_t format = 0;        // Date: the index of its format, as its reader sets it
    double number = 0;               // Number; Truth: 1 or 0
    std::uint32_t textBegin = 0, textSize = 0; // Text, in the scan's texts
    // What is wrong with it: an error value ("#DIV/0!"), or a sentence;
    // empty: nothing.
    std::string_view error;
};

struct SheetScan {
    std::vector<RecordCell> cells; // by row, then column
    std::string texts;
    std::vector<bool> storedRows; // rows with a record of their own or of a cell
};

// The records of sheet `index` (in the order of the globals' sheets). Throws
// BadRecords, BadCompoundFile and ReadError.
SheetScan scanSheet(CompoundStream &stream, const Globals &globals, std::size_t index);

} // namespace tovanic::payroll::xls
