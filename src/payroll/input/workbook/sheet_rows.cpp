/*
 * Turns the parser's events for a sheet into records held in pending_. start, end and text follow
 * the nesting from sheet data to row to cell to value by flags; a cell is added when it ends, and
 * endRow closes the record, attaches the row's faults and pauses the parser when enough is held.
 * handOut then copies records to the caller, and dropHanded makes room before parsing goes on.
 * dropHanded clears the records whether or not they were handed out, so it belongs after a handOut
 * that returned false.
 */
#include "payroll/input/workbook/sheet_rows.h"

#include "payroll/text/ascii.h"
#include "payroll/text/errors.h"
#include "payroll/text/shown.h"
#include "payroll/text/size_text.h"

#include <algorithm>
#include <charconv>
#include <span>
#include <utility>

namespace tovanic::payroll::workbook {

namespace {

// The rows parsed before the parser waits for them to be handed out.
constexpr std::size_t kPendingBytes = std::size_t{1} << 20;
constexpr std::size_t kPendingRecords = 4096;
// A cell's text is kept up to just past what a record may hold.
constexpr std::size_t kMostCellBytes = kMaxRecordBytes + 1;

// Rows of cells, as the sheet's are.
SourceRows splitRows() {
    SourceRows rows;
    rows.split = true;
    return rows;
}

} // namespace

SheetRows::SheetRows(const std::string &inputName, const std::string &sheetName,
                     const SharedStrings &sharedStrings, const NumberStyles &styles)
    : inputName_(inputName), sheetName_(sheetName), sharedStrings_(sharedStrings), styles_(styles),
      pending_(splitRows()) {}

void SheetRows::fail(const std::string &place, std::string_view what) {
    part().fail(dataError(inputName_, place, what));
}

void SheetRows::start(Element element, const XML_Char **attributes) {
    if (!inSheetData_) {
        inSheetData_ = element == Element::SheetData;
        return;
    }
    if (inCell_) {
        if (inInline_)
            inlineText_.start(element);
        else if (element == Element::V)
            inValue_ = hasValue_ = true;
        else if (element == Element::F)
            hasFormula_ = true;
        else if (element == Element::Is)
            inInline_ = true;
    } else if (element == Element::Row) {
        startRow(attributes);
    } else if (element == Element::C && inRow_) {
        startCell(attributes);
    }
}

void SheetRows::end(Element element) {
    if (!inSheetData_)
        return;
    if (inCell_) {
        if (element == Element::C) {
            endCell();
        } else if (inInline_) {
            if (element == Element::Is)
                inInline_ = false;
            else
                inlineText_.end(element);
        } else if (element == Element::V) {
            inValue_ = false;
        }
    } else if (element == Element::Row && inRow_) {
        endRow();
    } else if (element == Element::SheetData) {
        inSheetData_ = false;
    }
}

void SheetRows::text(std::string_view data) {
    if (!inCell_)
        return;
    if (inInline_) {
        if (!inlineText_.text(data, kMostCellBytes))
            cellTooLong_ = true;
    } else if (inValue_) {
        // Text may come in several pieces, so they are joined. A piece that would pass the limit
        // is left out, and endCell then drops the text whole.
        if (value_.size() + data.size() > kMostCellBytes)
            cellTooLong_ = true;
        else
            value_ += data;
    }
}

void SheetRows::startRow(const XML_Char **attributes) {
    // The first attribute of each name, in one walk.
    const XML_Char *reference = nullptr, *hidden = nullptr;
    for (; *attributes; attributes += 2) {
        const std::string_view name = localName(attributes[0]);
        if (name == "r" && !reference)
            reference = attributes[1];
        else if (name == "hidden" && !hidden)
            hidden = attributes[1];
    }
    const std::string_view hiddenValue = hidden ? trimmed(hidden, kXmlSpace) : "";
    rowHidden_ = hiddenValue == "1" || hiddenValue == "true";
    long number = lastRow_ + 1;
    if (reference) {
        const std::string_view text(reference);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
            number < 1 || number > kRows)
            return fail(sheetPlace(sheetName_, lastRow_ + 1, kNoColumn),
                        "the row number " + shown(text) + " is not one of a sheet's rows");
    }
    // Equal counts too, so a row given twice is refused. Rows left out are fine: 3 may be followed
    // by 7.
    if (number <= lastRow_)
        return fail(sheetPlace(sheetName_, number, kNoColumn), "the row comes after row " +
                                                                   std::to_string(lastRow_) +
                                                                   " (the rows are not in order)");
    // Reached when a row without r follows row 1048576; a given number was checked above.
    if (number > kRows)
        return fail(sheetPlace(sheetName_, lastRow_, kNoColumn),
                    "a row after the last of a sheet's rows");
    inRow_ = true;
    row_ = lastRow_ = number;
    fields_ = 0;
    lastColumn_ = kColumns;
    // Where the row starts, for tooLong to wipe its texts and for dropHanded to keep an open row.
    rowCellsBegin_ = pending_.cells.size();
    rowBytesBegin_ = pending_.bytes.size();
    rowBytes_ = 0;
    rowFaults_.clear();
    tooLongAt_ = kNoColumn;
}

void SheetRows::endRow() {
    inRow_ = false;
    // Until some row holds a cell, empty rows leave no record at all. The first that does sets the
    // width, unless the header is being searched for; then it is recorded unpadded and headerFound
    // gives the width later.
    if (!headerSeen_ && !cellsSeen_) {
        if (fields_ == 0)
            return; // no cell holds anything: not yet the header, nor above it
        cellsSeen_ = true;
        if (!searchingHeader_) {
            headerSeen_ = true;
            width_ = fields_;
        }
    }
    if (headerSeen_)
        padTo(width_);
    // Stable, so that two faults of one cell stay as found: its own, then the row's length.
    std::stable_sort(rowFaults_.begin(), rowFaults_.end(),
                     [](const SourceRows::CellError &a, const SourceRows::CellError &b) {
                         return a.column < b.column;
                     });
    for (SourceRows::CellError &fault : rowFaults_) {
        // The index this row gets from endRecord below. Rows are closed in order, so the errors
        // stay sorted by record, which handOut needs.
        fault.record = pending_.records.size();
        pending_.errors.push_back(std::move(fault));
    }
    pending_.endRecord(row_, rowHidden_);
    if (pending_.heldBytes() >= kPendingBytes || pending_.records.size() >= kPendingRecords)
        part().pause();
}

SheetRows::CellType SheetRows::cellTypeOf(std::string_view type) {
    // Matched exactly, blanks and case included. An unknown type is not refused here but becomes a
    // fault in addValue, so a cell without a value is not blamed for it.
    if (type.empty() || type == "n")
        return CellType::Number;
    if (type == "s")
        return CellType::Shared;
    if (type == "str")
        return CellType::Text;
    if (type == "inlineStr")
        return CellType::Inline;
    if (type == "b")
        return CellType::Truth;
    if (type == "d")
        return CellType::Date;
    if (type == "e")
        return CellType::Error;
    return CellType::Unknown;
}

void SheetRows::startCell(const XML_Char **attributes) {
    const XML_Char *reference = nullptr, *cellType = nullptr, *style = nullptr;
    for (; *attributes; attributes += 2) {
        const std::string_view name = localName(attributes[0]);
        if (name.size() != 1)
            continue;
        const XML_Char **value = name[0] == 'r'   ? &reference
                                 : name[0] == 't' ? &cellType
                                 : name[0] == 's' ? &style
                                                  : nullptr;
        if (value && !*value)
            *value = attributes[1];
    }
    // A cell without r follows the one before: after column 2 comes 3, and first in the row comes
    // 0.
    std::size_t next = lastColumn_ == kColumns ? 0 : lastColumn_ + 1;
    if (reference) {
        long cellRow = 0;
        switch (parseReference(reference, next, cellRow)) {
        case Reference::Good:
            if (cellRow != row_)
                return fail(sheetPlace(sheetName_, row_, kNoColumn),
                            "the cell " + shown(reference) + " is not in this row");
            break;
        case Reference::Malformed:
            return fail(sheetPlace(sheetName_, row_, kNoColumn),
                        shown(reference) + " is not a cell reference");
        case Reference::BeyondColumns:
            return fail(sheetPlace(sheetName_, row_, kNoColumn),
                        "the cell " + shown(reference) +
                            " is beyond the last column of a sheet, XFD");
        }
    }
    if (next >= kColumns)
        return fail(sheetPlace(sheetName_, row_, kNoColumn),
                    "a cell beyond the last column of a sheet, XFD");
    // The same column twice is refused as well, so fields_ never passes column_ when a cell is
    // added.
    if (lastColumn_ != kColumns && next <= lastColumn_)
        return fail(sheetPlace(sheetName_, row_, next),
                    "the cell comes after " + sheetPlace(sheetName_, row_, lastColumn_) +
                        " (the cells of the row are not in order)");
    // Set after the checks, so what is inside a refused cell is ignored.
    inCell_ = true;
    column_ = lastColumn_ = next;
    type_ = cellTypeOf(cellType ? cellType : "");
    if (type_ == CellType::Unknown)
        unknownType_ = cellType;
    // Without an s, or with one that is no number, the workbook's first
    // cell format. Looked at only where some format is not General.
    style_ = 0;
    if (style && !styles_.ofStyle.empty()) {
        const std::string_view digits = trimmed(style, kXmlSpace);
        // A number followed by other characters, as 12x, is put back to 0. One too large for the
        // type leaves style_ untouched, at 0.
        if (std::from_chars(digits.data(), digits.data() + digits.size(), style_).ptr !=
            digits.data() + digits.size())
            style_ = 0;
    }
    hasValue_ = hasFormula_ = inValue_ = inInline_ = cellTooLong_ = false;
    value_.clear();
    inlineText_.clear();
}

void SheetRows::endCell() {
    inCell_ = false;
    // The empty cell keeps the row from counting as one without cells, which endRow may drop along
    // with the fault.
    if (cellTooLong_) {
        tooLong();
        return addCell(CellKind::Empty);
    }
    if (type_ == CellType::Inline)
        return addCell(CellKind::Text, inlineText_.decoded());
    // A cell with neither value nor formula, such as one that is merely formatted, adds nothing;
    // padTo fills its column if a later cell or the header's width calls for it.
    if (!hasValue_) {
        if (hasFormula_)
            addFault("a formula whose value the workbook does not hold (open and save it in a "
                     "spreadsheet)");
        return;
    }
    addValue();
}

// The cell's <v> as its type says.
void SheetRows::addValue() {
    switch (type_) {
    case CellType::Shared:
        return addSharedString();
    case CellType::Text:
        decodeEscapes(value_);
        return addCell(CellKind::Text, value_);
    // Kept as Text, as written; CellKind::Date is for numbers under a date format.
    case CellType::Date:
        return addCell(CellKind::Text, value_);
    case CellType::Truth: {
        const std::string_view truth = trimmed(value_, kXmlSpace);
        if (truth == "1" || truth == "true")
            return addCell(CellKind::Truth, {}, 1);
        if (truth == "0" || truth == "false")
            return addCell(CellKind::Truth, {}, 0);
        return addFault(shown(value_) + " is not a truth value");
    }
    case CellType::Error:
        return addFault("the cell holds the error " + std::string(trimmed(value_, kXmlSpace)));
    case CellType::Unknown:
        return addFault("a cell of the unknown type " + shown(unknownType_));
    case CellType::Number:
    case CellType::Inline:
        break;
    }
    // A blank value counts as no value, not as 0 or a fault.
    if (trimmed(value_, kXmlSpace).empty())
        return;
    double number = 0;
    if (!numberOf(value_, number))
        return addFault(shown(value_) + " is not a number a cell can hold");
    const std::uint32_t format = styles_.formatOf(style_);
    addCell(styles_.isDate(format) ? CellKind::Date : CellKind::Number, {}, number, format);
}

void SheetRows::addSharedString() {
    std::size_t index = 0;
    const std::string_view digits = trimmed(value_, kXmlSpace);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // Nothing but digits passes, since from_chars takes no sign for an unsigned type. With 3
    // strings the indexes 0 to 2 are good, and 3 is a fault.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        index >= sharedStrings_.size())
        return addFault("the cell refers to shared string " + shown(value_) +
                        ", which the workbook does not have");
    addCell(CellKind::Text, sharedStrings_.at(index));
}

// Empty cells up to the cell's column, then the cell. A row whose texts pass
// the limit of a record keeps its cells' kinds, not their texts.
void SheetRows::addCell(CellKind kind, std::string_view text, double number, std::uint32_t format) {
    // Left before padTo, so a row of such cells still counts as empty in endRow.
    if (kind == CellKind::Text && text.empty())
        return; // a string of nothing shows as an empty cell
    // With A filled and D next, fields_ is 1 and column_ 3, so B and C are added; after the cell
    // itself fields_ is column_ + 1.
    padTo(column_);
    // One separator between cells, as in a delimited record: ab in A and c in C count 2, then 1
    // for the empty B, then 2, which is 5.
    rowBytes_ += text.size() + (fields_ > 0 ? 1 : 0);
    if (tooLongAt_ == kNoColumn && rowBytes_ > kMaxRecordBytes)
        tooLong();
    pending_.addCell(kind, tooLongAt_ == kNoColumn ? text : std::string_view(), number, format);
    ++fields_;
}

void SheetRows::padTo(std::size_t end) {
    for (; fields_ < end; ++fields_) {
        rowBytes_ += fields_ > 0 ? 1 : 0;
        pending_.addCell(CellKind::Empty);
    }
}

void SheetRows::addFault(std::string what) {
    // The fault goes in first, so it stands before one that addCell may raise for the row's
    // length. The empty cell keeps the later columns in place.
    rowFaults_.push_back({0, column_, std::move(what)});
    addCell(CellKind::Empty);
}

void SheetRows::tooLong() {
    tooLongAt_ = column_;
    rowFaults_.push_back({0, column_, "the row is longer than " + sizeText(kMaxRecordBytes)});
    // The row's texts go, and its cells are pointed at where they began with size 0, because
    // handOut copies from the first cell's begin to the last one's end. Kinds and numbers stay.
    pending_.bytes.resize(rowBytesBegin_);
    for (std::size_t i = rowCellsBegin_; i < pending_.cells.size(); ++i)
        pending_.cells[i].begin = rowBytesBegin_, pending_.cells[i].size = 0;
}

void SheetRows::beginHeaderSearch() {
    // Has to come before the first row with a cell ends, as endRow otherwise takes that row for
    // the header; after that it changes nothing.
    searchingHeader_ = !headerSeen_;
}

void SheetRows::headerFound(std::size_t width) {
    searchingHeader_ = false;
    headerSeen_ = true;
    width_ = width;
}

bool SheetRows::handOut(SourceRows &into, std::size_t mostRecords, std::size_t mostBytes,
                        std::size_t &handed) {
    while (nextRecord_ < pending_.size()) {
        const std::size_t i = nextRecord_++;
        const std::size_t record = into.records.size();
        const std::span<const StoredCell> cells = pending_.cellsOf(i);
        // The texts of a row's cells follow each other in `bytes`.
        const std::size_t from = cells.empty() ? 0 : cells.front().begin;
        const std::size_t to = cells.empty() ? 0 : cells.back().begin + cells.back().size;
        // May wrap below zero, and adding it wraps back: with 10 bytes in `into` and from at 100,
        // a begin of 105 becomes 15.
        const std::size_t shift = into.bytes.size() - from;
        into.bytes.append(pending_.bytes, from, to - from);
        for (StoredCell cell : cells) {
            cell.begin += shift;
            into.cells.push_back(cell);
        }
        // A row read before the header was known has as many cells as it
        // holds: padded now.
        for (std::size_t k = cells.size(); headerSeen_ && k < width_; ++k)
            into.addCell(CellKind::Empty);
        into.endRecord(pending_.line(i), pending_.records[i].hidden);
        // The errors are sorted by record, so one position kept over the calls finds each row's
        // faults.
        for (; nextFault_ < pending_.errors.size() && pending_.errors[nextFault_].record == i;
             ++nextFault_) {
            SourceRows::CellError error = pending_.errors[nextFault_];
            error.record = record;
            into.errors.push_back(std::move(error));
        }
        // Checked after a row is added, so `into` may pass mostBytes by that row. Reaching a limit
        // on the last row still returns true, and the next call returns false.
        if (++handed >= mostRecords || into.heldBytes() >= mostBytes)
            return true;
    }
    return false;
}

void SheetRows::dropHanded() {
    // An open row's cells and texts stay; its faults are untouched, as they wait in rowFaults_
    // until endRow.
    const std::size_t cellsFrom = inRow_ ? rowCellsBegin_ : pending_.cells.size();
    const std::size_t bytesFrom = inRow_ ? rowBytesBegin_ : pending_.bytes.size();
    pending_.cells.erase(pending_.cells.begin(),
                         pending_.cells.begin() + static_cast<std::ptrdiff_t>(cellsFrom));
    for (StoredCell &cell : pending_.cells)
        cell.begin -= bytesFrom;
    pending_.bytes.erase(0, bytesFrom);
    pending_.records.clear();
    pending_.errors.clear();
    rowCellsBegin_ = 0;
    rowBytesBegin_ = 0;
    nextRecord_ = nextFault_ = 0;
}

} // namespace tovanic::payroll::workbook
