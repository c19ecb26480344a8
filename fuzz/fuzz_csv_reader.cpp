// Arbitrary bytes through the payroll reader and field parser. The first byte
// picks the block size and the piece size the input arrives in; the records,
// fields, lines and error must be the same as when the input is read whole
// in one block. Every error must make a one-line message, every record must
// stay within the reader's bound, and the fields of every record taken must
// read back the same once written out again.

#include "payroll/input/csv_fields.h"
#include "payroll/input/csv_reader.h"
#include "payroll/output/csv_rows.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace tovanic::payroll;

namespace {

[[noreturn]] void fail(const char *what, std::string_view detail = {}) {
    std::fprintf(stderr, "%s\n  %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

constexpr std::size_t kBatchRecords = 3, kBatchBytes = 64;

// What the reader and the parser make of the input: each record's line and
// fields, a record after empty lines marked, then the error if any.
std::string readAll(std::string_view input, std::size_t block, std::size_t piece) {
    MemorySource source(input, piece);
    CsvReader reader(source, block);
    CsvFields fields, again;
    std::string seen;
    long lastLine = 0;
    for (bool more = true; more;) {
        SourceRows records;
        more = reader.read(records, kBatchRecords, kBatchBytes);
        if (records.size() > kBatchRecords)
            fail("more records in a batch than asked for");
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::string_view bytes = records.record(i);
            if (bytes.size() > CsvReader::kMaxRecordBytes)
                fail("a record beyond the reader's bound");
            if (records.line(i) <= lastLine)
                fail("lines that do not go forward");
            lastLine = records.line(i);
            seen += std::to_string(records.line(i));
            try {
                fields.parse(bytes, records.line(i), records.cut(i));
            } catch (const CsvError &error) {
                const std::string message = csvErrorText(error, "column 1");
                if (message.size() <= 10 || message.find('\n') != std::string::npos)
                    fail("an error without a one-line message", message);
                if (error.line != records.line(i))
                    fail("an error on another line than its record's");
                return seen + " error " + std::to_string(error.kind) + " field " +
                       std::to_string(error.field) + ' ' + message + '\n';
            }
            // The fields written out as CSV read back the same.
            std::string written;
            for (std::size_t k = 0; k < fields.fieldCount(); ++k) {
                if (k > 0)
                    written += ',';
                appendField(written, fields.field(k), ',');
            }
            written += '\n';
            try {
                again.parse(written, 1);
            } catch (const CsvError &) {
                fail("fields written out do not read back", written);
            }
            if (again.fieldCount() != fields.fieldCount())
                fail("fields written out read back as another count", written);
            for (std::size_t k = 0; k < fields.fieldCount(); ++k) {
                if (again.field(k) != fields.field(k))
                    fail("a field written out reads back otherwise", written);
                seen += '|';
                seen += fields.field(k);
            }
            if (records.emptyLineBefore != 0 && i + 1 == records.size())
                seen += " after empty line " + std::to_string(records.emptyLineBefore);
            seen += '\n';
        }
    }
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t block = 4 + (data[0] & 0x1F);
    const std::size_t piece = (data[0] >> 5) == 0 ? std::size_t(-1) : std::size_t(data[0] >> 5);
    const std::string_view input(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::string small = readAll(input, block, piece);
    const std::string whole = readAll(input, input.size() + 4, std::size_t(-1));
    if (small != whole)
        fail("blocks of another size read otherwise", small + "\n  whole:\n" + whole);
    return 0;
}
