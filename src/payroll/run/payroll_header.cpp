#include "payroll/run/payroll_header.h"

#include "payroll/input/cell_text.h"
#include "payroll/input/csv_fields.h"
#include "payroll/plan/plan_columns.h"
#include "payroll/text/ascii.h"
#include "payroll/text/shown.h"

#include <algorithm>

#include <optional>

namespace tovanic::payroll {

namespace {

// The separators a text's header may name its columns with, in the order
// they are tried, when none is given.
constexpr char kGuessedSeparators[] = {',', '\t', ';'};

// The names of a record's cells: a text's fields split by the separator
// (none: it does not split so), a workbook's cells as their texts.
std::optional<std::vector<std::string>> namesOf(const SourceRows &rows, std::size_t i,
                                                char separator) {
    std::vector<std::string> names;
    if (rows.split) {
        for (const StoredCell &cell : rows.cellsOf(i))
            names.push_back(cellText(rows.cell(cell)));
        return names;
    }
    CsvFields fields;
    fields.setSeparator(separator);
    try {
        fields.parse(rows.record(i), rows.line(i), rows.cut(i));
    } catch (const CsvError &) {
        return std::nullopt;
    }
    for (std::size_t k = 0; k < fields.fieldCount(); ++k)
        names.emplace_back(fields.field(k));
    return names;
}

// The rows above the header, as cells: a text's records split by the
// header's separator (one that does not split so: its text as one field).
SourceRows rowsAbove(const SourceRows &rows, std::size_t header, char separator) {
    SourceRows above;
    above.split = true;
    above.formats = rows.formats;
    for (std::size_t i = 0; i < header; ++i) {
        if (rows.split) {
            for (const StoredCell &cell : rows.cellsOf(i)) {
                const Cell shown = rows.cell(cell);
                above.addCell(shown.kind, shown.text, shown.number, shown.format);
            }
        } else if (const auto names = namesOf(rows, i, separator)) {
            for (const std::string &name : *names)
                above.addCell(name.empty() ? CellKind::Empty : CellKind::Field, name);
        } else {
            std::string_view record = rows.record(i);
            while (!record.empty() && (record.back() == '\n' || record.back() == '\r'))
                record.remove_suffix(1);
            above.addCell(CellKind::Field, record);
        }
        above.endRecord(rows.line(i));
    }
    return above;
}

// Reads the next record onto `rows`; false at the end of the input.
bool readOneMore(RecordSource &source, SourceRows &rows) {
    const std::size_t before = rows.size();
    // A read may end at an empty line it leaves out, with no record.
    for (;;) {
        const bool more = source.read(rows, 1, 0);
        if (rows.size() > before)
            return true;
        if (!more)
            return false;
    }
}

// The first cell error of record i, if any.
const SourceRows::CellError *firstError(const SourceRows &rows, std::size_t i) {
    const auto found =
        std::find_if(rows.errors.begin(), rows.errors.end(),
                     [&](const SourceRows::CellError &cellError) { return cellError.record == i; });
    return found == rows.errors.end() ? nullptr : &*found;
}

// What tells a header not found after the first trouble of the first row:
// the rows looked at (when there are more than one), and the cell nearest
// to the first missing name, if one is near it.
std::string notFoundNote(const RecordSource &source, const SourceRows &rows, char separator) {
    const std::optional<std::vector<std::string>> first = namesOf(rows, 0, separator);
    // 0: the pay is missing; 1: the pay is there, the months are not.
    std::size_t missing = 0;
    if (first)
        for (const std::string &name : *first)
            if (PayrollColumns::namesRequired({name, "months"}))
                missing = 1;
    std::vector<std::string> parts;
    if (rows.size() > 1)
        parts.push_back("rows " + std::to_string(rows.line(0)) + " to " +
                        std::to_string(rows.line(rows.size() - 1)) + " looked at");
    for (std::size_t i = 0; i < rows.size() && parts.size() < 2; ++i) {
        const std::optional<std::vector<std::string>> names = namesOf(rows, i, separator);
        for (std::size_t k = 0; names && k < names->size(); ++k) {
            if (PayrollColumns::nearRequired((*names)[k]) != missing)
                continue;
            parts.push_back("the nearest name is " + shown((*names)[k]) + ", at " +
                            (rows.split ? source.place(rows.line(i), k)
                                        : "line " + std::to_string(rows.line(i)) + ", field " +
                                              std::to_string(k + 1)));
            break;
        }
    }
    std::string note;
    for (const std::string &part : parts)
        note += (note.empty() ? " (" : "; ") + part;
    return note.empty() ? note : note + ")";
}

} // namespace

namespace {

// The header found in record i of rows, split by the separator; throws the
// DataError of what is wrong with it.
PayrollHeader takeHeader(RecordSource &source, std::string_view inputName,
                         const HeaderSearch &search, const SourceRows &rows, std::size_t i,
                         char separator) {
    const long line = rows.line(i);
    const auto error = [&](long at, std::size_t column, const std::string &what) {
        return dataError(inputName, source.place(at, column), what);
    };
    if (const SourceRows::CellError *cellError = firstError(rows, i))
        throw error(line, cellError->column,
                    "column " + std::to_string(cellError->column + 1) + ": " + cellError->what);
    std::optional<std::vector<std::string>> names = namesOf(rows, i, separator);
    if (!names) { // the separator's trouble, as the reader finds it
        CsvFields fields;
        fields.setSeparator(separator);
        try {
            fields.parse(rows.record(i), line, rows.cut(i));
        } catch (const CsvError &failure) {
            throw error(failure.line, failure.field,
                        csvErrorText(failure, "column " + std::to_string(failure.field + 1)));
        }
    }
    const PayrollColumns::ErrorAt errorAt = [&](std::size_t column, const std::string &what) {
        return error(line, column, what);
    };
    const std::size_t width = names->size();
    PayrollHeader header{PayrollColumns(std::move(*names), errorAt, search.annual),
                         rows.split ? ',' : separator, line, rowsAbove(rows, i, separator)};
    source.headerFound(line, width);
    return header;
}

} // namespace

PayrollHeader readPayrollHeader(RecordSource &source, std::string_view inputName,
                                const HeaderSearch &search) {
    const auto error = [&](long line, const std::string &what) {
        return dataError(inputName, source.place(line, kNoColumn), what);
    };
    std::vector<char> separators;
    if (search.separator != 0)
        separators.push_back(search.separator);
    else
        separators.assign(std::begin(kGuessedSeparators), std::end(kGuessedSeparators));

    source.beginHeaderSearch();
    SourceRows rows; // read one at a time; the header is the last
    for (std::size_t i = 0; search.row > 0 || i < kHeaderSearchRows; ++i) {
        if (!readOneMore(source, rows))
            break;
        if (search.row > 0) {
            if (rows.line(i) < search.row)
                continue;
            if (rows.line(i) > search.row)
                throw error(search.row,
                            "the header row " + std::to_string(search.row) + " is empty");
        }
        // The first separator with which the record names the columns the
        // plan needs; the row given is the header whatever it names.
        for (const char separator : separators) {
            const std::optional<std::vector<std::string>> names = namesOf(rows, i, separator);
            if (names && PayrollColumns::namesRequired(*names))
                return takeHeader(source, inputName, search, rows, i, separator);
        }
        if (search.row > 0)
            return takeHeader(source, inputName, search, rows, i, separators.front());
    }
    if (search.row > 0)
        throw error(search.row,
                    "no header row " + std::to_string(search.row) + " (the input ends first)");
    if (rows.size() == 0)
        throw error(1, "no header line (the input is empty)");
    // None names the columns needed: the first row's trouble tells it.
    try {
        return takeHeader(source, inputName, search, rows, 0, separators.front());
    } catch (DataError &notFound) {
        notFound.message += notFoundNote(source, rows, separators.front());
        throw;
    }
}

namespace {

bool namedIn(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), trimmedName(name)) != names.end();
}

} // namespace

std::vector<std::size_t> carriedColumns(const PayrollHeader &header, const RecordSource &source,
                                        std::string_view inputName,
                                        std::span<const std::string_view> planColumns,
                                        bool replacePlan) {
    const PayrollColumns &columns = header.columns;
    const std::vector<std::string> &names = columns.header();
    std::vector<std::size_t> readByPlan;
    for (const InputColumn &input : kInputColumns)
        readByPlan.push_back(columns.column(input.cell));
    std::vector<std::size_t> carried, clashing;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const bool read = std::find(readByPlan.begin(), readByPlan.end(), k) != readByPlan.end();
        if (!read && namedIn(planColumns, names[k]))
            clashing.push_back(k);
        const bool earlier =
            !read && (namedIn(kPlanColumns, names[k]) || namedIn(kAnnualPlanColumns, names[k]));
        if (!(replacePlan && earlier))
            carried.push_back(k);
    }
    if (!replacePlan && !clashing.empty()) {
        std::string list;
        for (const std::size_t k : clashing)
            list += (list.empty() ? "" : ", ") + std::string(trimmedName(names[k]));
        throw dataError(inputName, source.place(header.line, clashing.front()),
                        "the input has columns of the plan already (" + list +
                            "): an earlier plan? --replace-plan plans anew in their place");
    }
    return carried;
}

} // namespace tovanic::payroll
