#pragma once

#include "core/cents_engine/cents.h"
#include "payroll/input/source_rows.h"

#include <string>
#include <string_view>

namespace tovanic::payroll {

using cents::Cents;
using cents::kMaxCents;

// Why a cell is not what its column needs.
enum class AmountError : unsigned char {
    None,
    NotCents,          // not a plain decimal with at most two decimals
    NotAmount,         // not a plain decimal
    Negative,          // below 0
    TooLarge,          // above kMaxCents
    TooLargeForNumber, // beyond the largest double
    NotMonths,         // not a whole number from 1 to 12
    NotMonthCount,     // not a whole number from 0 to 12
    NotYesNo,          // not 是/否, 1/0 or true/false
    BothRules,         // 上年全年6万以内 where 首次任职 is yes too
};

// What a message says of the cell after showing it: "is negative (amounts
// are 0 or more)".
std::string amountErrorText(AmountError error);

// A text cell (or a text file's field) is read from its text, blanks
// (spaces, tabs) around it allowed; a number cell from its value, which
// passes where the shortest decimal that gives it back would, or its 15
// significant digits, the amount a spreadsheet shows; anything else, a
// truth value or nothing, is no amount.

// A plain decimal amount with at most two decimals: digits, optionally a
// point and one or two more digits; zero may have a minus sign.
AmountError readCents(std::string_view text, Cents &cents);
AmountError readCentsOfCell(const Cell &cell, Cents &cents);
inline AmountError readCents(const Cell &cell, Cents &cents) {
    // A text file's field straight to its text: most cells are those.
    return cell.kind == CellKind::Field ? readCents(cell.text, cents)
                                        : readCentsOfCell(cell, cents);
}
AmountError readExactAmount(std::string_view text, double &amount);

// A plain decimal amount with any number of decimals, read as the double
// nearest to it.
AmountError readExactAmount(const Cell &cell, double &amount);

// A whole number of months from 1 to 12, zeros before it allowed.
AmountError readMonthsOfCell(const Cell &cell, int &months);
inline AmountError readMonths(const Cell &cell, int &months) {
    // A text file's field of one digit but 0 at once: most cells are those.
    if (cell.kind == CellKind::Field && cell.text.size() == 1 && cell.text[0] >= '1' &&
        cell.text[0] <= '9') {
        months = cell.text[0] - '0';
        return AmountError::None;
    }
    return readMonthsOfCell(cell, months);
}

// A whole number of months from 0 to 12, as readMonths reads them.
AmountError readMonthCount(const Cell &cell, int &months);

// Yes or no: 是 or 否, 1 or 0, true or false (in any case), a workbook's
// truth value or number 1 or 0; an empty cell is no.
AmountError readYesNo(const Cell &cell, bool &yes);

} // namespace tovanic::payroll
