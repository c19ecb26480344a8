#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovanic::payroll {

// Whole records as a source found them, one after another, each the bytes of
// one CSV record (with its line end, if any) for CsvFields to parse.
struct RawRecords {
    struct Record {
        std::size_t end;          // where its bytes end in `bytes`
        long line;                // the physical line (1 first) or sheet row it starts on
        std::size_t kindsEnd = 0; // where its cells' kinds end in `kinds`
    };
    // A cell that the source could not turn into text, such as a
    // spreadsheet's error value: the record it is in (the index of `records`),
    // its column (0 first), and what is wrong with it.
    struct Fault {
        std::size_t record;
        std::size_t column;
        std::string what;
    };
    std::string bytes;
    std::vector<Record> records;
    // From sources that know them (workbooks): the kind of each cell of a
    // record, one letter a cell (the letters of CellKind).
    std::string kinds;
    std::vector<Fault> faults; // in the order of their records
    // The last record is only the start of one longer than the reader holds.
    bool lastCut = false;
    // The last record came after empty lines, the first of them on this line
    // (0: none). Only the last lines of the input may be empty.
    long emptyLineBefore = 0;

    std::size_t size() const { return records.size(); }
    std::string_view record(std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : records[index - 1].end;
        return std::string_view(bytes).substr(begin, records[index].end - begin);
    }
    // Empty when the source does not know the kinds.
    std::string_view kindsOf(std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : records[index - 1].kindsEnd;
        return std::string_view(kinds).substr(begin, records[index].kindsEnd - begin);
    }
    long line(std::size_t index) const { return records[index].line; }
    // Cut: the record is only the start of one too long.
    bool cut(std::size_t index) const { return lastCut && index + 1 == records.size(); }
    void clear() {
        bytes.clear();
        records.clear();
        kinds.clear();
        faults.clear();
        lastCut = false;
        emptyLineBefore = 0;
    }
};

// The kinds of cells a workbook tells apart, as RawRecords::kinds holds them.
enum class CellKind : char { Empty = '.', Number = 'n', Text = 't', Truth = 'b' };

// Where whole records come from: a CSV text, or a sheet of a workbook.
class RecordSource {
  public:
    static constexpr std::size_t kWholeRecord = static_cast<std::size_t>(-1);

    virtual ~RecordSource() = default;
    // Appends whole records to `into` until it holds `mostRecords` of them
    // or at least `mostBytes` bytes, or the input ends. False when nothing
    // more is to come. Throws ReadError, and DataError where the input
    // cannot be made sense of; the records read before stay in `into`.
    virtual bool read(RawRecords &into, std::size_t mostRecords, std::size_t mostBytes) = 0;
    // How a message names a place of the input, after its name and a colon:
    // the line of a text ("7"); a sheet's cell ("Sheet1!C7"), or its row
    // ("Sheet1!7:7") for kWholeRecord.
    virtual std::string place(long line, std::size_t /*column*/) const {
        return std::to_string(line);
    }
};

} // namespace tovanic::payroll
