#pragma once

#include "payroll/input/source_rows.h"
#include "payroll/plan/plan_values.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovanic::payroll {

// What the rows of a plan hold: the input's columns, carried through first,
// then the plan's own.
struct PlanLayout {
    char separator = ',';            // of CSV text
    std::vector<std::string> header; // the names of the input's columns
    // Of the input's columns, those the plan reads as amounts or months, in
    // no order.
    std::vector<std::size_t> numberColumns;
    std::span<const std::string_view> planColumns;
    // Where the header is (a text's line, a sheet's row), and the records
    // above it, titles and notes, as cells: an output that keeps them there
    // (a workbook) writes them as they are; none: the header comes first.
    long headerLine = 1;
    const SourceRows *above = nullptr;
};

// Rows of a sheet as the XML of their <row> elements, deflated: what a worker
// makes of a batch for a workbook, whose writer puts the pieces one after
// another in the sheet's part.
struct SheetPiece {
    std::size_t firstRow = 0;        // the sheet's number of the first row (1 first); 0: none made
    std::string deflated;            // a raw deflate stream ended by a sync flush
    std::uint32_t crc = 0;           // of the XML
    std::uint64_t size = 0;          // of the XML, in bytes
    std::vector<std::size_t> widths; // of each column, its widest cell's, in characters
    std::size_t widened = 0;         // the columns of cells that widen theirs: the last one's + 1
    // The rows (numbered as firstRow) and columns (0 first) that hold
    // cells; none when top > bottom.
    std::size_t top = 1, bottom = 0, left = 0, right = 0;
    // What the sheet cannot hold, a DataError's message: the piece ends
    // with the cells before it.
    std::string failure;

    void clear() {
        firstRow = 0;
        deflated.clear();
        crc = 0;
        size = 0;
        widths.clear();
        widened = 0;
        top = 1;
        bottom = left = right = 0;
        failure.clear();
    }
};

// Rows planned, on their way from a worker to the output, in the form the
// output takes them.
struct PlannedRows {
    std::size_t rows = 0;
    // Text: the rows as lines of CSV, ready to write.
    std::string text;
    // Cells: the input's cells of every row (as many a row as the header
    // has), their texts in `bytes`, the display formats of its dates (the
    // source's, as the records had them), and the plan's values (as many a
    // row as the plan has columns).
    std::string bytes;
    std::vector<StoredCell> cells;
    std::span<const NumberFormat> formats;
    std::vector<PlanValue> values;
    // The line or sheet row of each row, for an output that keeps every row
    // (PlanOptions::keepEveryRow); empty otherwise.
    std::vector<long> lines;
    // Sheet: the cells and values as a sheet's rows, made by the output's
    // prepare.
    SheetPiece piece;

    // Appends a cell of the input, its text copied.
    void addCell(const Cell &cell) {
        cells.push_back({cell.kind, bytes.size(), cell.text.size(), cell.number, cell.format});
        bytes += cell.text;
    }
    Cell cell(const StoredCell &stored) const {
        return {stored.kind, std::string_view(bytes).substr(stored.begin, stored.size),
                stored.number, stored.format};
    }
    void clear() {
        rows = 0;
        text.clear();
        bytes.clear();
        cells.clear();
        formats = {};
        values.clear();
        lines.clear();
        piece.clear();
    }
};

// Where the plan goes: the header first, then the rows in the order read.
class PlanOutput {
  public:
    enum class Form {
        Text,  // lines of CSV, made on the workers
        Cells, // cells and values, for an output that gives cells a type
        Sheet, // cells and values, which the workers hand to prepare
    };

    virtual ~PlanOutput() = default;
    virtual Form form() const = 0;
    // Before any rows. Throws WriteError.
    virtual void begin(const PlanLayout &layout) = 0;
    // Form::Sheet, on a worker, after begin: makes what it can of the rows
    // ahead of write, their first row being the `firstRow`th of the output
    // (1 the first). Called on several workers at once. Throws
    // std::bad_alloc.
    virtual void prepare(PlannedRows & /*rows*/, std::size_t /*firstRow*/) const {}
    // The rows of one batch. Throws WriteError, and DataError for what the
    // output cannot hold.
    virtual void write(const PlannedRows &rows) = 0;
};

} // namespace tovanic::payroll
