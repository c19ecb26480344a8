// Arbitrary bytes as a workbook: the reader either refuses them with a
// one-line message or hands over records that the field parser takes whole,
// with one kind a field, lines that go forward and faults of their records'
// cells.

#include "payroll/input/csv_fields.h"
#include "payroll/input/csv_reader.h"
#include "payroll/text/messages.h"
#include "payroll/input/workbook_reader.h"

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
    CsvFields fields;
    long lastLine = 0;
    std::size_t looked = 0;
    for (bool more = true; more && looked < kMostBytesLooked;) {
        RawRecords records;
        more = reader.read(records, kBatchRecords, kBatchBytes);
        if (records.size() > kBatchRecords)
            fail("more records in a batch than asked for");
        looked += records.bytes.size();
        std::size_t nextFault = 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (records.line(i) <= lastLine)
                fail("lines that do not go forward");
            lastLine = records.line(i);
            const std::string_view bytes = records.record(i);
            if (bytes.empty() || bytes.back() != '\n')
                fail("a record without its line end", bytes);
            try {
                fields.parse(bytes, records.line(i), records.cut(i));
            } catch (const CsvError &error) {
                fail("a record the field parser does not take",
                     csvErrorText(error, "column " + std::to_string(error.field + 1)));
            }
            if (records.kindsOf(i).size() != fields.fieldCount())
                fail("not one kind a field", bytes);
            for (; nextFault < records.faults.size() && records.faults[nextFault].record == i;
                 ++nextFault) {
                const RawRecords::Fault &fault = records.faults[nextFault];
                if (fault.column >= fields.fieldCount())
                    fail("a fault beyond its record's fields", fault.what);
                checkMessage(
                    dataError("in.xlsx", reader.place(records.line(i), fault.column), fault.what)
                        .message);
            }
        }
        if (nextFault != records.faults.size())
            fail("faults out of the order of their records");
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
