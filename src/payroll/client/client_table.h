#pragma once

#include "payroll/client/layouts.h"
#include "payroll/input/source_rows.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovanic::payroll::client {

// A whole file of the withholding client (or a pay file), read into memory:
// they hold a row a person and month at most, a few thousand rows.
struct ClientTable {
    const Layout *layout = nullptr;
    std::vector<std::string> names; // the header's, normalised, a column each
    long headerLine = 0;            // the header's (first) row
    SourceRows rows;                // the rows under the header, as cells
    SourceRows above;               // the rows above it: titles, the period, the agent
    std::string inputName;
    const RecordSource *source = nullptr; // which names the places

    // The column of a field, or kNoColumn.
    std::size_t column(Field field) const;
    // The cell of a field in row `row` (empty when the layout has no such
    // column, or the row is short).
    Cell cell(std::size_t row, Field field) const;
    // "FILE:Sheet1!C7: " for the cell of field in row `row` (its row when no
    // such column).
    std::string at(std::size_t row, Field field) const;
    std::string atRow(std::size_t row) const;
    // "Sheet1!7:7", the row's place without the file's name.
    std::string placeOf(std::size_t row) const;
    std::string atHeader() const;
    // The column's name in the header, for messages.
    std::string nameOf(Field field) const;
};

// Reads a file of the client: its header is the first of the first 20 rows
// whose names a layout recognises (`expected`: the first that names all the
// required columns of that layout); the return's, with the rows under it
// down to the row numbering its columns, each column named by its lowest
// header cell. Rows whose cells are all empty, the numbering row and a
// 合计 row are left out. `source` must outlive the table. Throws DataError:
// no header, a required column missing (naming the header's row), two
// columns of one name; ReadError.
ClientTable readClientTable(RecordSource &source, std::string_view inputName,
                            const Layout *expected = nullptr);

} // namespace tovanic::payroll::client
