/*
 * Turns a file of the withholding client, or a pay file, into a ClientTable: the layout
 * recognised, the header's names, the rows above the header and the data rows under it.
 * readClientTable calls readTable, which reads the first rows ahead, finds the header among them,
 * checks its columns, and passes the remaining rows read ahead and then the rest of the input
 * through the same filter. Records are kept split into cells, whether they came from a sheet or
 * from text. The table points to the source to name places in messages, so the source has to
 * outlive it.
 */
#include "payroll/client/client_table.h"

#include "payroll/input/cell_text.h"
#include "payroll/input/csv_fields.h"
#include "payroll/text/errors.h"

#include <algorithm>

namespace tovanic::payroll::client {

namespace {

// The return's header takes this many rows at most, its numbering row
// among them.
constexpr std::size_t kMostHeaderRows = 5;
// A header has to begin within these rows. The messages for one not found spell out "the first 20
// rows" and have to change with this number.
constexpr std::size_t kHeaderSearchRows = 20;

// The cells of a record: a sheet's as they are, a text's fields (split by
// commas; the pay file may be CSV) as fields, their texts in `bytes`.
std::vector<Cell> cellsOf(const SourceRows &rows, std::size_t record, std::string &bytes) {
    // The cells returned look into `rows` or `bytes`, so both have to stay unchanged while the
    // cells are used.
    std::vector<Cell> cells;
    if (rows.split) {
        for (const StoredCell &cell : rows.cellsOf(record))
            cells.push_back(rows.cell(cell));
        return cells;
    }
    CsvFields fields;
    fields.parse(rows.record(record), rows.line(record), rows.cut(record));
    // The views are made in a second pass, because `bytes` may move while it grows. The fields ab,
    // empty and c give the ends 2, 2 and 3, so the second is the text from 2 to 2 and becomes an
    // Empty cell.
    std::vector<std::size_t> ends;
    bytes.clear();
    for (std::size_t k = 0; k < fields.fieldCount(); ++k) {
        bytes += fields.field(k);
        ends.push_back(bytes.size());
    }
    for (std::size_t k = 0; k < ends.size(); ++k) {
        const std::size_t begin = k == 0 ? 0 : ends[k - 1];
        const std::string_view text = std::string_view(bytes).substr(begin, ends[k] - begin);
        cells.emplace_back(text.empty() ? CellKind::Empty : CellKind::Field, text);
    }
    return cells;
}

std::vector<std::string> namesOf(const SourceRows &rows, std::size_t record) {
    std::string bytes;
    std::vector<std::string> names;
    for (const Cell &cell : cellsOf(rows, record, bytes))
        names.push_back(normalisedName(cellText(cell)));
    return names;
}

bool allBlank(const std::vector<std::string> &names) {
    return std::all_of(names.begin(), names.end(), [](const std::string &n) { return n.empty(); });
}

// A row that numbers the columns: 1, 2, 3, ... in its cells that are not
// empty, three at least.
bool isNumberingRow(const std::vector<std::string> &names) {
    // `next` is the number awaited, so it ends one above the count: 1, empty, 2, 3 leaves 4 and is
    // a numbering row, while 1, 2 leaves 3 and is not.
    int next = 1;
    for (const std::string &name : names) {
        if (name.empty())
            continue;
        if (name != std::to_string(next))
            return false;
        ++next;
    }
    return next > 3;
}

// The first cell that is not empty decides; 合计 further to the right does not make a total.
bool isTotalRow(const std::vector<std::string> &names) {
    for (const std::string &name : names)
        if (!name.empty())
            return name.starts_with("合计");
    return false;
}

// Optional columns may be missing and the order is free. A name given twice passes here; readTable
// refuses it afterwards.
bool namesRequired(const Layout &layout, const std::vector<std::string> &names) {
    return std::all_of(layout.columns.begin(), layout.columns.end(), [&](const Column &column) {
        return !column.required ||
               std::find(names.begin(), names.end(), column.name) != names.end();
    });
}

// The names of a header over rows first .. last (numbering row excluded):
// each column's lowest cell that is not empty, for a group's name is the
// cell above its columns.
std::vector<std::string> lowestNames(const SourceRows &rows, std::size_t first, std::size_t last) {
    // Row `last` itself is not read. The rows (姓名, 收入, empty) and (empty, 工资, 奖金) give 姓名, 工资, 奖金:
    // a lower name replaces the group's, and an empty cell leaves what is there.
    std::vector<std::string> names;
    for (std::size_t r = first; r < last; ++r) {
        const std::vector<std::string> row = namesOf(rows, r);
        if (row.size() > names.size())
            names.resize(row.size());
        for (std::size_t c = 0; c < row.size(); ++c)
            if (!row[c].empty())
                names[c] = row[c];
    }
    return names;
}

// Reads one more record; false at the end of the input.
bool readOne(RecordSource &source, SourceRows &rows) {
    // A read may add no record and still not be the end, hence the loop. The size is tested before
    // the result, so that a record delivered together with the end is not lost; the next call then
    // asks the source again.
    const std::size_t before = rows.size();
    for (;;) {
        const bool more = source.read(rows, 1, 0);
        if (rows.size() > before)
            return true;
        if (!more)
            return false;
    }
}

// Keeps the record's line and hidden flag, so that places in messages stay those of the input
// though rows are left out. `to` needs `split` set, or cellsOf would parse its records as text.
void copyRecord(const SourceRows &from, std::size_t record, SourceRows &to) {
    std::string bytes;
    for (const Cell &cell : cellsOf(from, record, bytes))
        to.addCell(cell.kind, cell.text, cell.number, cell.format);
    to.endRecord(from.line(record), from.records[record].hidden);
}

} // namespace

std::size_t ClientTable::column(Field field) const {
    const std::size_t found = columnOf(*layout, names, field);
    return found == std::string::npos ? kNoColumn : found;
}

// A field without a column and a row too short for it both give an empty cell by one comparison,
// which relies on kNoColumn not being below a row's count of cells.
Cell ClientTable::cell(std::size_t row, Field field) const {
    const std::size_t at = column(field);
    const std::span<const StoredCell> cells = rows.cellsOf(row);
    return at < cells.size() ? rows.cell(cells[at]) : Cell{};
}

std::string ClientTable::at(std::size_t row, Field field) const {
    return inputName + ":" + source->place(rows.line(row), column(field)) + ": ";
}

std::string ClientTable::atRow(std::size_t row) const {
    return inputName + ":" + source->place(rows.line(row), kNoColumn) + ": ";
}

std::string ClientTable::placeOf(std::size_t row) const {
    return source->place(rows.line(row), kNoColumn);
}

std::string ClientTable::atHeader() const {
    return inputName + ":" + source->place(headerLine, kNoColumn) + ": ";
}

// Falls back on the layout's name, so that a message can name an optional column the file lacks.
// Empty if the layout has no such field.
std::string ClientTable::nameOf(Field field) const {
    const std::size_t at = column(field);
    if (at != kNoColumn)
        return names[at];
    for (const Column &c : layout->columns)
        if (c.field == field)
            return std::string(c.name);
    return {};
}

namespace {

ClientTable readTable(RecordSource &source, std::string_view inputName, const Layout *expected) {
    ClientTable table;
    table.inputName = std::string(inputName);
    table.source = &source;
    source.beginHeaderSearch();
    SourceRows head;
    // Reads up to 25 rows for a header that begins in the first 20: one on row 20 (index 19) has
    // its numbering row looked for as far as index 24, the last one read.
    while (head.size() < kHeaderSearchRows + kMostHeaderRows && readOne(source, head)) {
    }
    if (!head.errors.empty()) {
        const SourceRows::CellError &error = head.errors.front();
        throw dataError(inputName, source.place(head.line(error.record), error.column), error.what);
    }
    std::size_t header = 0, dataBegin = 0;
    for (; header < std::min(head.size(), kHeaderSearchRows); ++header) {
        std::vector<std::string> names = namesOf(head, header);
        if (allBlank(names))
            continue;
        if (expected) {
            if (namesRequired(*expected, names)) {
                table.layout = expected;
                table.names = std::move(names);
                dataBegin = header + 1;
                break;
            }
            continue;
        }
        // A pay file is accepted only where the caller expects it, so its layout does not end the
        // search here.
        if (const Layout *layout = recogniseLayout(names);
            layout && layout->kind != LayoutKind::PayFile) {
            table.layout = layout;
            table.names = std::move(names);
            dataBegin = header + 1;
            break;
        }
        // A header over several rows, down to the row that numbers the
        // columns; its first row names the persons' column, the groups'
        // names beside it.
        if (std::find(names.begin(), names.end(), "姓名") == names.end())
            continue;
        std::size_t numbering = header + 1;
        while (numbering < head.size() && numbering < header + kMostHeaderRows &&
               !isNumberingRow(namesOf(head, numbering)))
            ++numbering;
        // The loop above also stops at its limits, so the row it stopped on has to be tested
        // again.
        if (numbering < head.size() && isNumberingRow(namesOf(head, numbering))) {
            std::vector<std::string> lowest = lowestNames(head, header, numbering);
            const Layout *layout = recogniseLayout(lowest);
            if (layout && layout->kind == LayoutKind::Return) {
                table.layout = layout;
                table.names = std::move(lowest);
                dataBegin = numbering + 1;
                break;
            }
        }
    }
    if (!table.layout) {
        const std::string what =
            expected ? "no header row names " + std::string(expected->columns[1].name) + " and " +
                           std::string(expected->columns[3].name) + " in the first 20 rows"
                     : "no header row of the withholding client's files in the first 20 rows (a "
                       "list export of wages, a tax calculation detail, a withholding return)";
        throw dataError(inputName, source.place(head.size() ? head.line(0) : 1, kNoColumn), what);
    }
    table.headerLine = head.line(header);
    source.headerFound(table.headerLine, table.names.size());
    table.above.split = true;
    table.above.formats = head.formats;
    for (std::size_t i = 0; i < header; ++i)
        copyRecord(head, i, table.above);

    // Looks at the layout's columns only: a name unknown to the layout may occur twice.
    for (const Column &column : table.layout->columns) {
        std::size_t found = kNoColumn;
        for (std::size_t i = 0; i < table.names.size(); ++i) {
            if (table.names[i] != column.name)
                continue;
            if (found != kNoColumn)
                throw dataError(inputName, source.place(table.headerLine, i),
                                "names the column " + std::string(column.name) + " a second time");
            found = i;
        }
        if (found == kNoColumn && column.required)
            throw dataError(inputName, source.place(table.headerLine, kNoColumn),
                            std::string(table.layout->title) + " without its column " +
                                std::string(column.name));
    }

    // The rows under the header: those read already, then the rest.
    table.rows.split = true;
    const auto take = [&](const SourceRows &from, std::size_t i) {
        const std::vector<std::string> names = namesOf(from, i);
        if (allBlank(names) || isTotalRow(names) || isNumberingRow(names))
            return;
        copyRecord(from, i, table.rows);
    };
    const auto takeErrors = [&](const SourceRows &from, std::size_t first) {
        for (const SourceRows::CellError &error : from.errors)
            if (error.record >= first)
                throw dataError(inputName, source.place(from.line(error.record), error.column),
                                error.what);
    };
    takeErrors(head, dataBegin);
    for (std::size_t i = dataBegin; i < head.size(); ++i)
        take(head, i);
    table.rows.formats = head.formats;
    SourceRows more;
    for (;;) {
        more.clear();
        const bool going = source.read(more, 2048, std::size_t{1} << 20);
        takeErrors(more, 0);
        for (std::size_t i = 0; i < more.size(); ++i)
            take(more, i);
        if (!more.formats.empty())
            table.rows.formats = more.formats;
        // The end can come with a batch that still holds rows, so these are taken before `going`
        // is tested.
        if (!going)
            break;
    }
    return table;
}

} // namespace

ClientTable readClientTable(RecordSource &source, std::string_view inputName,
                            const Layout *expected) {
    try {
        return readTable(source, inputName, expected);
    } catch (const CsvError &error) {
        // Fields count from 0 in the error and from 1 in the message: field 2 is told as "field
        // 3".
        throw dataError(inputName, error.line,
                        csvErrorText(error, "field " + std::to_string(error.field + 1)));
    }
}

} // namespace tovanic::payroll::client
