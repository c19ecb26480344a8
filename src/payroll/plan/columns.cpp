/*
 * Finds the columns a plan reads in a payroll's header and remembers their positions. The
 * constructor matches names exactly, apart from blanks and English case, and throws through
 * errorAt on a repeated name or a missing required one; fill and fillTexts then use the stored
 * positions for each row. Two static helpers need no object: namesRequired tests whether a list of
 * names has the required columns, and nearRequired recognises a misspelt required name by edit
 * distance.
 */
#include "payroll/plan/columns.h"

#include "payroll/text/ascii.h"
#include "payroll/text/shown.h"

#include "payroll/text/utf8.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace tovanic::payroll {

namespace {

bool names(std::string_view header, const InputColumn &column) {
    const std::string_view name = trimmedName(header);
    return name == column.chinese || equalsIgnoringAsciiCase(name, column.english);
}

// How many single-character edits turn one text into another, by code
// point; more than `most` is told as most + 1.
std::size_t editDistance(std::string_view a, std::string_view b, std::size_t most) {
    std::vector<char32_t> x, y;
    // Compared by code point, since a Chinese character takes several bytes in UTF-8 and could
    // otherwise cost several edits.
    for (std::size_t i = 0; i < a.size(); i += codePointAt(a, i).length)
        x.push_back(codePointAt(a, i).point);
    for (std::size_t i = 0; i < b.size(); i += codePointAt(b, i).length)
        y.push_back(codePointAt(b, i).point);
    // An edit changes the length by at most one, so the difference in lengths is a lower bound and
    // the table can be skipped.
    if ((x.size() > y.size() ? x.size() - y.size() : y.size() - x.size()) > most)
        return most + 1;
    // One row of the edit table is kept: before round i, row[j] is the distance from the first i -
    // 1 characters of x to the first j of y. diagonal saves the upper-left value, which the
    // previous step has overwritten.
    std::vector<std::size_t> row(y.size() + 1);
    for (std::size_t j = 0; j <= y.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= x.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= y.size(); ++j) {
            const std::size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return std::min(row[y.size()], most + 1);
}

} // namespace

bool PayrollColumns::namesRequired(const std::vector<std::string> &header) {
    return std::all_of(
        std::begin(kInputColumns), std::end(kInputColumns), [&](const InputColumn &column) {
            return !column.required ||
                   std::any_of(header.begin(), header.end(),
                               [&](const std::string &name) { return names(name, column); });
        });
}

std::optional<std::size_t> PayrollColumns::nearRequired(std::string_view cell) {
    const std::string_view name = trimmedName(cell);
    if (name.empty() || name.size() > 64)
        return std::nullopt;
    for (const PlanCell required : {PlanCell::Pay, PlanCell::Months}) {
        const InputColumn *column = &inputColumn(required);
        // A name with a character or two more, fewer or other, or with
        // blanks inside, is near; a short English name (pay) only if it
        // differs in one.
        std::string squeezed;
        for (std::size_t i = 0; i < name.size(); i += codePointAt(name, i).length) {
            const CodePoint at = codePointAt(name, i);
            if (at.point != ' ' && at.point != '\t' && !(at.length > 1 && isUnseen(at.point)))
                squeezed.append(name.substr(i, at.length));
        }
        // For pay the limit is 1: pays is near (one edit), payee is not (two). For months it is 2,
        // so mnth still passes.
        const std::size_t englishMost = column->english.size() >= 5 ? 2 : 1;
        if (editDistance(squeezed, column->chinese, 2) <= 2 ||
            editDistance(lowerAsciiCopy(squeezed), column->english, englishMost) <= englishMost)
            return required == PlanCell::Pay ? 0 : 1;
    }
    return std::nullopt;
}

PayrollColumns::PayrollColumns(std::vector<std::string> header, const ErrorAt &errorAt,
                               bool annual2019)
    : header_(std::move(header)) {
    columns_.fill(kNoColumn);
    for (const InputColumn &column : kInputColumns) {
        if (!column.readUnder(annual2019))
            continue;
        std::size_t found = kNoColumn;
        for (std::size_t i = 0; i < header_.size(); ++i) {
            if (!names(header_[i], column))
                continue;
            // The search goes on after a match so that a repeat is caught, also when one header
            // cell has the Chinese name and another the English.
            if (found != kNoColumn)
                throw errorAt(i, name(i) + ": " + shown(header_[i]) + " names the column " +
                                     std::string(column.chinese) + " a second time");
            found = i;
        }
        if (found == kNoColumn && column.required)
            throw errorAt(kNoColumn, "no column " + std::string(column.chinese) + " (or " +
                                         std::string(column.english) + ") in the header");
        columns_[planCellIndex(column.cell)] = found;
        if (found != kNoColumn) {
            // Stored in the order of kInputColumns and at most once per column, so found_ rises by
            // PlanCell index and cannot outgrow its array.
            found_[foundCount_++] = static_cast<unsigned char>(planCellIndex(column.cell));
            present_ |= RowCells::bit(column.cell);
        }
    }
}

std::string PayrollColumns::name(std::size_t column) const {
    if (column < header_.size()) {
        const std::string_view name = trimmed(header_[column]);
        if (!name.empty())
            return std::string(name);
    }
    // Positions count from 0 and messages from 1: a blank name at position 2 gives "column 3".
    return "column " + std::to_string(column + 1);
}

std::size_t PayrollColumns::column(PlanCell cell) const {
    return columns_[planCellIndex(cell)];
}

} // namespace tovanic::payroll
