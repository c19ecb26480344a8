#include "payroll/output/csv_rows.h"

#include "core/amount_text.h"
#include "payroll/input/cell_text.h"
#include "payroll/output/output_buffer.h"
#include "payroll/text/cents_text.h"

#include <algorithm>
#include <array>
#include <cstring>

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

// The plan's texts each in a room of the same size, copied whole: the
// room of a row's fields, at least kMostCentsBytes each, and the slack
// after them hold the bytes copied beyond a text's end.
struct RoomText {
    char text[32];
    std::size_t size;
};
static_assert(kMostPlanTextBytes <= sizeof(RoomText::text) &&
              sizeof(RoomText::text) <= kMostCentsBytes + kCentsRoomSlack);
constexpr auto kRoomTexts = [] {
    std::array<RoomText, std::size(kPlanTexts)> texts{};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::copy(kPlanTexts[i].begin(), kPlanTexts[i].end(), texts[i].text);
        texts[i].size = kPlanTexts[i].size();
    }
    return texts;
}();

// putPlanValue, inlined where a row's values are written; `inRoom`: into a
// row's buffer, with kCentsRoomSlack bytes of room after the value that it
// may overwrite.
template <bool inRoom>
[[gnu::always_inline]] inline char *putValue(char *at, const PlanValue &value) {
    // Most values are cents, or under --exact the window's amounts: tested
    // first, rather than through a table.
    if (value.kind == PlanValue::Kind::Cents)
        return inRoom ? putCentsInRoom(at, value.whole) : putCents(at, value.whole);
    if (value.kind == PlanValue::Kind::Amount)
        return putAmountText(at, value.amount);
    if (value.kind == PlanValue::Kind::Count)
        return inRoom ? putCountInRoom(at, static_cast<int>(value.whole))
                      : putCount(at, static_cast<int>(value.whole));
    if (value.kind == PlanValue::Kind::Text) {
        if constexpr (inRoom) {
            const RoomText &text = kRoomTexts[static_cast<std::size_t>(value.whole)];
            std::memcpy(at, text.text, sizeof text.text);
            return at + text.size;
        }
        const std::string_view text = value.text();
        return std::copy(text.begin(), text.end(), at);
    }
    return at;
}

} // namespace

char *putPlanValue(char *at, const PlanValue &value) {
    return putValue<false>(at, value);
}

static_assert(PlanValue::Kind::Empty == PlanValue::Kind{0} &&
              PlanValue::Kind::Cents == PlanValue::Kind{1});

void appendPlanFields(std::string &line, std::span<const PlanValue> values, char separator) {
    // The columns in a buffer of their own, and that appended at once.
    char columns[kMostPlanFieldBytes + kCentsRoomSlack];
    char *at = columns;
    // Nearly two in three of a plan's amounts are 0: with their separator,
    // one store.
    char zero[8];
    std::memcpy(zero, ",0.00\0\0", 8);
    zero[0] = separator;
    for (const PlanValue &value : values) {
        const PlanValue::Kind kind = value.kind;
        if (kind <= PlanValue::Kind::Cents && value.whole == 0) {
            // An empty value holds 0: written as cents, and then taken back
            // rather than branched on, as the empty months before a hire
            // vary from row to row.
            std::memcpy(at, zero, 8);
            at += 1 + 4 * static_cast<std::ptrdiff_t>(kind); // Empty is 0, Cents 1
        } else {
            // The separator after the value, so that the value is read
            // before anything is written.
            char *const field = at + 1;
            at = putValue<true>(field, value);
            field[-1] = separator;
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
