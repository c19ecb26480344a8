#include "payroll/output/csv_rows.h"

#include "core/amount_text.h"
#include "payroll/input/cell_text.h"
#include "payroll/output/output_buffer.h"
#include "payroll/text/cents_text.h"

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

void appendCellField(std::string &line, const Cell &cell, char separator) {
    if (cell.kind == CellKind::Field || cell.kind == CellKind::Text)
        appendField(line, cell.text, separator);
    else
        appendCellText(line, cell); // numbers and truth values need no quotes
}

void appendPlanFields(std::string &line, std::span<const PlanValue> values, char separator) {
    // The columns in a buffer of their own, and that appended at once.
    char columns[kMostPlanFieldBytes];
    char *at = columns;
    for (const PlanValue &value : values) {
        *at++ = separator;
        switch (value.kind) {
        case PlanValue::Kind::Empty:
            break;
        case PlanValue::Kind::Cents:
            at = putCents(at, value.whole);
            break;
        case PlanValue::Kind::Count:
            at = putCount(at, static_cast<int>(value.whole));
            break;
        case PlanValue::Kind::Amount:
            line.append(columns, at);
            line += amountToText(value.amount);
            at = columns;
            break;
        }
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
