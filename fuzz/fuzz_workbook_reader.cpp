// Arbitrary bytes as a workbook: the reader either refuses them with a
// one-line message or hands over records of cells whose texts are UTF-8,
// whose numbers are finite and whose dates and formatted numbers have a
// format of the records' that shows them as UTF-8, lines that go forward and
// errors of their records' cells.

#include "payroll/input/workbook_reader.h"
#include "payroll/text/errors.h"
#include "payroll/text/utf8.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace tovanic::payroll;

namespace {

[[noreturn]] void fail(const char *what, std::string_view detail = {}) {
    std::fprintf(stderr, "%s\n  %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

constexpr std::size_t kBatchRecords = 7, kBatchBytes = 4096;
// A sheet may hold a million rows of empty cells as wide as its header;
// what the reader hands over past this is not looked at, so that an input
// stays quick.
constexpr std::size_t kMostBytesLooked = std::size_t{16} << 20;

void checkMessage(const std::string &message) {
    if (message.size() <= 10 || message.find('\n') != std::string::npos ||
        message.find('\r') != std::string::npos)
        fail("an error without a one-line message", message);
}

void readAll(std::string_view input) {
    WorkbookReader reader(input, "in.xlsx");
    long lastLine = 0;
    std::size_t looked = 0;
    for (bool more = true; more && looked < kMostBytesLooked;) {
        SourceRows records;
        more = reader.read(records, kBatchRecords, kBatchBytes);
        if (records.size() > kBatchRecords)
            fail("more records in a batch than asked for");
        if (!records.split)
            fail("records of a workbook that are not cells");
        looked += records.heldBytes();
        std::size_t nextError = 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (records.line(i) <= lastLine)
                fail("lines that do not go forward");
            lastLine = records.line(i);
            const std::span<const StoredCell> cells = records.cellsOf(i);
            if (cells.empty())
                fail("a record without cells");
            for (const StoredCell &stored : cells) {
                if (stored.begin + stored.size > records.bytes.size())
                    fail("a cell's text beyond the records' bytes");
                const Cell cell = records.cell(stored);
                if (firstInvalidUtf8(cell.text) != std::string_view::npos)
                    fail("a cell's text that is not UTF-8", cell.text);
                if ((cell.kind == CellKind::Number || cell.kind == CellKind::Date) &&
                    !std::isfinite(cell.number))
                    fail("a number that is not finite");
                if (cell.kind == CellKind::Date && cell.format >= records.formats.size())
                    fail("a date's format beyond the records' formats");
                if (cell.kind == CellKind::Number && cell.format != 0 &&
                    cell.format >= records.formats.size())
                    fail("a number's format beyond the records' formats");
                if (const NumberFormat *format = shownFormatOf(cell, records.formats)) {
                    std::string shown;
                    format->shown.append(shown, cell.number);
                    if (firstInvalidUtf8(shown) != std::string_view::npos)
                        fail("a number shown as text that is not UTF-8", shown);
                }
            }
            for (; nextError < records.errors.size() && records.errors[nextError].record == i;
                 ++nextError) {
                const SourceRows::CellError &error = records.errors[nextError];
                if (error.column >= cells.size())
                    fail("an error beyond its record's cells", error.what);
                checkMessage(
                    dataError("in.xlsx", reader.place(records.line(i), error.column), error.what)
                        .message);
            }
        }
        if (nextError != records.errors.size())
            fail("errors out of the order of their records");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    try {
        readAll(std::string_view(reinterpret_cast<const char *>(data), size));
    } catch (const DataError &error) {
        checkMessage(error.message);
    } catch (const ReadError &) {
    }
    return 0;
}
