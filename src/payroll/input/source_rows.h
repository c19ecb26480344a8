#pragma once

#include "payroll/input/number_format.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovanic::payroll {

// The most a record may hold, of any source: the fields of a text joined by
// their separators, the texts of a sheet's row and a separator between each.
inline constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;

// A column that is none: a place that is a whole record, a column the input
// does not have.
inline constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

// What a cell holds, as far as its source knows.
enum class CellKind : unsigned char {
    Empty,  // nothing
    Field,  // a field of a text file, which does not say what it holds
    Text,   // a workbook's text
    Number, // a workbook's number
    Truth,  // a workbook's TRUE or FALSE
    Date,   // a workbook's number shown as a date or a time by its format
};

// How a workbook shows a number: a format that spreadsheets build in, by its
// id (14, the short date of the spreadsheet's locale), or a code of the
// workbook's own ("yyyy-mm-dd", "00000"); and what it shows, parsed once.
struct NumberFormat {
    int id = 0;       // the workbook's numFmtId
    std::string code; // empty: the built-in format `id`
    ShownFormat shown;

    NumberFormat() = default;
    NumberFormat(int id, std::string code)
        : id(id), code(std::move(code)),
          shown(builtIn() ? ShownFormat::ofBuiltIn(id) : ShownFormat::ofCode(this->code)) {}

    bool builtIn() const { return code.empty(); }
    bool operator==(const NumberFormat &other) const {
        return id == other.id && code == other.code;
    }
};

// One cell as planners and outputs see it. Its text belongs to the rows it
// was taken from, and so does its format.
struct Cell {
    CellKind kind = CellKind::Empty;
    // How it is shown: of a Date, an index of its rows' `formats`; of a
    // Number, 0 for General, or such an index (a source that keeps the formats
    // of numbers has General first). In the kind's padding, for cells are
    // made by the million on the way through.
    std::uint32_t format = 0;
    std::string_view text; // Field, Text: what it says
    double number = 0;     // Number, Date: the value (a date's serial day); Truth: 1 or 0

    Cell() = default;
    Cell(CellKind kind, std::string_view text, double number = 0, std::uint32_t format = 0)
        : kind(kind), format(format), text(text), number(number) {}

    // Nothing in it: an empty cell, or a text of nothing.
    bool blank() const {
        return kind == CellKind::Empty ||
               ((kind == CellKind::Field || kind == CellKind::Text) && text.empty());
    }
};
static_assert(sizeof(Cell) == sizeof(std::string_view) + 2 * sizeof(double),
              "a cell's format takes no room of its own");

// The format a cell's number is shown in, or nullptr: for General, and for a
// cell that is no number.
inline const NumberFormat *shownFormatOf(const Cell &cell, std::span<const NumberFormat> formats) {
    if (cell.kind != CellKind::Date && (cell.kind != CellKind::Number || cell.format == 0))
        return nullptr;
    return cell.format < formats.size() ? &formats[cell.format] : nullptr;
}

// A cell kept in a batch of rows, its text in the batch's bytes (which hold a
// few MiB at most: a batch is cut at 1 MiB, a record is at most 1 MiB).
struct StoredCell {
    CellKind kind = CellKind::Empty;
    std::uint32_t format = 0; // as Cell's
    std::uint32_t begin = 0, size = 0;
    double number = 0;

    StoredCell() = default;
    StoredCell(CellKind kind, std::size_t begin, std::size_t size, double number,
               std::uint32_t format = 0)
        : kind(kind), format(format), begin(static_cast<std::uint32_t>(begin)),
          size(static_cast<std::uint32_t>(size)), number(number) {}
};
static_assert(sizeof(StoredCell) == 4 * sizeof(std::uint32_t) + sizeof(double),
              "a stored cell's format takes no room of its own");

// Whole records as a source found them, one after another: the bytes of CSV
// records for a worker to split into fields, or, from a source that knows its
// cells (a workbook), the cells of each row.
struct SourceRows {
    struct Record {
        std::size_t end;     // where its bytes (or, split, its cells) end
        long line;           // the physical line (1 first) or sheet row it starts on
        bool hidden = false; // a sheet's row that the sheet hides
    };
    // A cell that the source could not take, such as a spreadsheet's error
    // value: the record it is in (the index of `records`), its column (0
    // first), and what is wrong with it.
    struct CellError {
        std::size_t record;
        std::size_t column;
        std::string what;
    };

    // The records are cells, not CSV bytes.
    bool split = false;
    // CSV records, or the texts of the cells.
    std::string bytes;
    std::vector<StoredCell> cells;
    std::vector<Record> records;
    std::vector<CellError> errors; // in the order of their records
    // The display formats of the Date and Number cells, which the source owns
    // and keeps unchanged for as long as it is read from.
    std::span<const NumberFormat> formats;
    // The last record is only the start of one longer than the reader holds.
    bool lastCut = false;
    // The last record came after empty lines, the first of them on this line
    // (0: none). Only the last lines of the input may be empty.
    long emptyLineBefore = 0;

    std::size_t size() const { return records.size(); }
    // What the records hold, about, in bytes.
    std::size_t heldBytes() const { return bytes.size() + cells.size() * sizeof(StoredCell); }
    long line(std::size_t index) const { return records[index].line; }
    // Cut: the record is only the start of one too long.
    bool cut(std::size_t index) const { return lastCut && index + 1 == records.size(); }

    // A CSV record's bytes, with its line end if any.
    std::string_view record(std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : records[index - 1].end;
        return std::string_view(bytes).substr(begin, records[index].end - begin);
    }
    // A split record's cells.
    std::span<const StoredCell> cellsOf(std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : records[index - 1].end;
        return std::span<const StoredCell>(cells).subspan(begin, records[index].end - begin);
    }
    Cell cell(const StoredCell &stored) const {
        return {stored.kind, std::string_view(bytes).substr(stored.begin, stored.size),
                stored.number, stored.format};
    }

    // Appends a cell to the record being built (ended by endRecord).
    void addCell(CellKind kind, std::string_view text = {}, double number = 0,
                 std::uint32_t format = 0) {
        cells.push_back({kind, bytes.size(), text.size(), number, format});
        bytes += text;
    }
    void endRecord(long line, bool hidden = false) {
        records.push_back({split ? cells.size() : bytes.size(), line, hidden});
    }

    void clear() {
        bytes.clear();
        cells.clear();
        records.clear();
        errors.clear();
        formats = {};
        lastCut = false;
        emptyLineBefore = 0;
    }
};

// Where whole records come from: a CSV text, or a sheet of a workbook.
class RecordSource {
  public:
    virtual ~RecordSource() = default;
    // Appends whole records to `into` until it holds `mostRecords` of them
    // or at least `mostBytes` bytes, or the input ends. False when nothing
    // more is to come. Throws ReadError, and DataError where the input
    // cannot be made sense of; the records read before stay in `into`.
    virtual bool read(SourceRows &into, std::size_t mostRecords, std::size_t mostBytes) = 0;
    // The header is looked for among the first records, read one at a time,
    // until headerFound says which it is (its line, and how many cells it
    // has: a source that pads its rows pads those after it to as many).
    virtual void beginHeaderSearch() {}
    virtual void headerFound(long /*line*/, std::size_t /*width*/) {}
    // How a message names a place of the input, after its name and a colon:
    // the line of a text ("7"); a sheet's cell ("Sheet1!C7"), or its row
    // ("Sheet1!7:7") for kNoColumn.
    virtual std::string place(long line, std::size_t /*column*/) const {
        return std::to_string(line);
    }
};

} // namespace tovanic::payroll
