#pragma once

#include "payroll/input/byte_source.h"
#include "payroll/input/csv_reader.h"
#include "payroll/input/encodings.h"
#include "payroll/input/pipe_copy.h"
#include "payroll/input/source_rows.h"
#include "payroll/input/workbook_reader.h"
#include "payroll/input/xls_reader.h"

#include <optional>
#include <string>

namespace tovanic::payroll {

// The readers of a payroll's records, of which one is opened: a workbook's
// sheet (through a copy when it comes through a pipe), an .xls workbook's, or
// the text decoded.
struct PayrollRecords {
    explicit PayrollRecords(int fd) : file(fd) {}

    FileSource file;
    std::optional<PipeCopy> copy; // of a workbook that comes through a pipe
    std::optional<WorkbookReader> workbook;
    std::optional<XlsReader> xls;
    std::optional<DecodingSource> decoding;
    std::optional<CsvReader> text;
};

// What a payroll is read as, and how.
struct RecordsToOpen {
    enum class Kind { Text, Workbook, Xls };
    Kind kind = Kind::Text;
    int fd = -1;
    std::string name;        // as messages name the input
    bool regularFile = true; // a workbook that is not is copied: a zip is read from its end
    std::string sheet;       // of a workbook; empty: the one it opens on
    std::optional<std::string> encoding; // of a text; none: found from its bytes
    // The bytes of a text; nullptr: the records' own file.
    ByteSource *textBytes = nullptr;
};

// Starts reading the input. A text whose encoding is to be found and whose
// first bytes are a workbook's (.xls, OpenDocument, a zip) is refused with
// the message that says so. Throws ReadError, DecodeError and DataError.
RecordSource &openPayrollRecords(PayrollRecords &records, const RecordsToOpen &input);

} // namespace tovanic::payroll
