#include "payroll/output/csv_rows.h"

#include "core/amount_text.h"
#include "payroll/input/cell_text.h"
#include "payroll/output/output_buffer.h"
#include "payroll/text/cents_text.h"

#include <algorithm>

namespace tovanic::payroll {

namespace {

bool needsQuotes(std::string_view text, char separator) {
    for (char c : text)
        if (c == separator || c == '"' || c == '\n' || c == '\r')
            return true;
    return false;
}

} // namespace

void appendField(std::string &line, std::string_view text, char separator) {
    if (!needsQuotes(text, separator)) {
        line += text;
        return;
    }
    line += '"';
    for (char c : text) {
        if (c == '"')
            line += '"'; // a quote doubled
        line += c;
    }
    line += '"';
}

void appendCellField(std::string &line, const Cell &cell, std::span<const NumberFormat> formats,
                     char separator) {
    if (cell.kind == CellKind::Field || cell.kind == CellKind::Text)
        return appendField(line, cell.text, separator);
    const NumberFormat *const format = shownFormatOf(cell, formats);
    if (!format || format->shown.general())
        return appendCellText(line, cell); // numbers and truth values need no quotes
    // Shown in place; quoted after all where its literal text needs it.
    const std::size_t begin = line.size();
    format->shown.append(line, cell.number);
    if (needsQuotes(std::string_view(line).substr(begin), separator)) {
        const std::string shown = line.substr(begin);
        line.resize(begin);
        appendField(line, shown, separator);
    }
}

void appendCellShown(std::string &line, const Cell &cell, std::span<const NumberFormat> formats) {
    const NumberFormat *const format = cell.kind == CellKind::Field || cell.kind == CellKind::Text
                                           ? nullptr
                                           : shownFormatOf(cell, formats);
    if (!format || format->shown.general())
        return appendCellText(line, cell);
    format->shown.append(line, cell.number);
}

namespace {

// putPlanValue, inlined where a row's values are written.
[[gnu::always_inline]] inline char *putValue(char *at, const PlanValue &value) {
    // Most values are cents: tested first, rather than through a table.
    if (value.kind == PlanValue::Kind::Cents)
        return putCents(at, value.whole);
    if (value.kind == PlanValue::Kind::Count)
        return putCount(at, static_cast<int>(value.whole));
    if (value.kind == PlanValue::Kind::Amount)
        return putAmountText(at, value.amount);
    if (value.kind == PlanValue::Kind::Text) {
        const std::string_view text = value.text();
        return std::copy(text.begin(), text.end(), at);
    }
    return at;
}

} // namespace

char *putPlanValue(char *at, const PlanValue &value) {
    return putValue(at, value);
}

void appendPlanFields(std::string &line, std::span<const PlanValue> values, char separator) {
    // The columns in a buffer of their own, and that appended at once.
    char columns[kMostPlanFieldBytes + kCentsRoomSlack];
    char *at = columns;
    for (const PlanValue &value : values) {
        *at++ = separator;
        at = value.kind == PlanValue::Kind::Cents ? putCentsInRoom(at, value.whole)
                                                  : putValue(at, value);
    }
    *at++ = '\n';
    line.append(columns, at);
}

std::string headerLine(const PlanLayout &layout) {
    std::string line;
    for (const std::string &name : layout.header) {
        appendField(line, name, layout.separator);
        line += layout.separator;
    }
    for (const std::string_view name : layout.planColumns) {
        line += name;
        line += layout.separator;
    }
    line.back() = '\n';
    return line;
}

void TextOutput::begin(const PlanLayout &layout) {
    buffer_.write(headerLine(layout));
}

void TextOutput::write(const PlannedRows &rows) {
    buffer_.write(rows.text);
}

} // namespace tovanic::payroll
