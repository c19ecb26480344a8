/*
 * Turns column numbers into letters and cell references into numbers, and writes the places that
 * messages name. Columns count from 0, rows from 1. parseReference sets its outputs only when it
 * returns Good.
 */
#include "payroll/input/workbook/sheet_places.h"

#include "payroll/input/sheet_choice.h"
#include "payroll/input/source_rows.h"
#include "payroll/text/ascii.h"

namespace tovanic::payroll::workbook {

std::string columnLetters(std::size_t column) {
    std::string letters;
    // Letters have no zero, hence the 1 taken off each time: column 27 starts as 28, gives B, then
    // rest 1 gives A, so AB.
    for (std::size_t rest = column + 1; rest > 0; rest = (rest - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (rest - 1) % 26));
    return letters;
}

// Once a cell of a sheet's XML: by hand, a character at a time.
Reference parseReference(std::string_view text, std::size_t &column, long &row) {
    std::size_t at = 0;
    std::size_t value = 0;
    for (; at < text.size(); ++at) {
        const char c = lowerAscii(text[at]);
        if (c < 'a' || c > 'z')
            break;
        // Stops growing once past the limit, so a long run of letters cannot overflow.
        if (value <= kColumns)
            value = value * 26 + static_cast<std::size_t>(c - 'a' + 1);
    }
    const std::size_t letters = at;
    // Digits only, the first not 0; past the last row, no more are looked at.
    if (letters == 0 || at == text.size() || text[at] < '1' || text[at] > '9')
        return Reference::Malformed;
    long number = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9' || number > kRows)
            return Reference::Malformed;
        number = number * 10 + (c - '0');
    }
    if (number > kRows)
        return Reference::Malformed;
    // Looked at last: a reference with bad digits is Malformed however many letters it has.
    if (value > kColumns)
        return Reference::BeyondColumns;
    column = value - 1;
    row = number;
    return Reference::Good;
}

std::string sheetPlace(std::string_view sheet, long line, std::size_t column) {
    std::string place = sheetNameInPlace(sheet);
    place += '!';
    if (column == kNoColumn) {
        place += std::to_string(line) + ':' + std::to_string(line);
    } else {
        place += columnLetters(column);
        place += std::to_string(line);
    }
    return place;
}

} // namespace tovanic::payroll::workbook
