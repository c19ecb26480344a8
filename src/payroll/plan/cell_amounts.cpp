#include "payroll/plan/cell_amounts.h"

#include "payroll/input/number_format.h"
#include "payroll/text/ascii.h"
#include "payroll/text/cents_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace tovanic::payroll {

namespace {

// The digits of the largest amount's yuan: an amount with more is too large.
constexpr std::size_t wholeDigits(Cents cents) {
    std::size_t digits = 1;
    for (Cents yuan = cents / 100; yuan >= 10; yuan /= 10)
        ++digits;
    return digits;
}
constexpr std::size_t kMaxWholeDigits = wholeDigits(kMaxCents);
constexpr Cents powerOfTen(std::size_t exponent) {
    return exponent == 0 ? 1 : 10 * powerOfTen(exponent - 1);
}
// So that counting the digits tells every amount above kMaxCents.
static_assert(kMaxCents == powerOfTen(kMaxWholeDigits + 2) - 1);

// Below this a double is within a cent of its hundredfold's rounding, and
// cents / 100.0 is exact enough to tell which decimal of two places it is;
// from here on the doubles are more than a hundredth apart.
constexpr double kCentsExactBelow = 9007199254740992.0 / 100; // 2^53 / 100

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t countDigits(std::string_view text, std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    return end - from;
}

// Digits, then optionally a point and at least one digit: the lengths of the
// two runs, or false for any other text.
bool splitDecimal(std::string_view text, std::size_t &whole, std::size_t &decimals) {
    whole = countDigits(text, 0);
    decimals = 0;
    if (whole == 0)
        return false;
    if (whole == text.size())
        return true;
    if (text[whole] != '.')
        return false;
    decimals = countDigits(text, whole + 1);
    return decimals > 0 && whole + 1 + decimals == text.size();
}

// A minus sign before what would be an amount: said so, rather than "not an amount".
bool looksNegative(std::string_view text) {
    std::size_t whole = 0, decimals = 0;
    return text.size() > 1 && text[0] == '-' && splitDecimal(text.substr(1), whole, decimals);
}

// "-0", "-0.00": zero, whatever the sign; other text as it is.
std::string_view withoutSignOfZero(std::string_view text) {
    std::size_t whole = 0, decimals = 0;
    if (text.size() > 1 && text[0] == '-' && splitDecimal(text.substr(1), whole, decimals) &&
        text.find_first_of("123456789") == std::string_view::npos)
        return text.substr(1);
    return text;
}

} // namespace

AmountError readCents(std::string_view cell, Cents &cents) {
    const std::string_view text = withoutSignOfZero(trimmed(cell));
    std::size_t whole = 0, decimals = 0;
    if (!splitDecimal(text, whole, decimals) || decimals > 2)
        return looksNegative(text) ? AmountError::Negative : AmountError::NotCents;
    std::size_t first = 0;
    while (first + 1 < whole && text[first] == '0')
        ++first;
    if (whole - first > kMaxWholeDigits)
        return AmountError::TooLarge;
    Cents value = 0;
    for (std::size_t i = first; i < whole; ++i)
        value = value * 10 + (text[i] - '0');
    for (std::size_t i = 0; i < 2; ++i)
        value = value * 10 + (i < decimals ? text[whole + 1 + i] - '0' : 0);
    cents = value;
    return AmountError::None;
}

AmountError readExactAmount(std::string_view cell, double &amount) {
    const std::string_view text = withoutSignOfZero(trimmed(cell));
    std::size_t whole = 0, decimals = 0;
    if (!splitDecimal(text, whole, decimals))
        return looksNegative(text) ? AmountError::Negative : AmountError::NotAmount;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Below the smallest double the nearest is 0; above the largest there is none.
        if (text.substr(0, whole).find_first_not_of('0') != std::string_view::npos)
            return AmountError::TooLargeForNumber;
        value = 0;
    } else if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return AmountError::TooLargeForNumber;
    }
    amount = value;
    return AmountError::None;
}

namespace {

// Digits of a value from `least` to 12, as many zeros before them as
// there may be.
AmountError readMonthsFrom(std::string_view cell, int least, AmountError error, int &months) {
    std::string_view text = trimmed(cell);
    if (text.empty() || countDigits(text, 0) != text.size())
        return error;
    while (text.size() > 1 && text[0] == '0')
        text.remove_prefix(1);
    if (text.size() > 2)
        return error;
    int value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    if (value < least || value > 12)
        return error;
    months = value;
    return AmountError::None;
}

} // namespace

std::string amountErrorText(AmountError error) {
    switch (error) {
    case AmountError::None:
        break;
    case AmountError::NotCents:
        return "is not an amount (plain digits and at most two decimals)";
    case AmountError::NotAmount:
        return "is not an amount (plain digits, optionally a point and decimals)";
    case AmountError::Negative:
        return "is negative (amounts are 0 or more)";
    case AmountError::TooLarge:
        return "is too large (at most " + centsText(kMaxCents) + ")";
    case AmountError::TooLargeForNumber:
        return "is too large for a number";
    case AmountError::NotMonths:
        return "is not a month count (a whole number from 1 to 12)";
    case AmountError::NotMonthCount:
        return "is not a month count (a whole number from 0 to 12)";
    }
    return {};
}

namespace {

// What a truth value or an empty cell is read as: its text.
std::string_view textOf(const Cell &cell) {
    if (cell.kind == CellKind::Truth)
        return cell.number != 0 ? "TRUE" : "FALSE";
    return cell.text;
}

bool isNumber(const Cell &cell) {
    return cell.kind == CellKind::Number || cell.kind == CellKind::Date;
}

// A number of a workbook's cell, finite as the reader keeps them, in cents:
// those whose shortest decimal has at most two decimals, c / 100 for the
// whole c whose nearest double it is; and those computed in a spreadsheet
// whose 15 significant digits, as it shows and compares them, have at most
// two (8333.33 * 12 is 99999.95999999999, and 99999.96 in 15 digits).
AmountError centsOfNumber(double number, Cents &cents) {
    if (number == 0) {
        cents = 0; // -0 too, as the text "-0"
        return AmountError::None;
    }
    if (number < 0)
        return AmountError::Negative;
    if (number >= kCentsExactBelow)
        return AmountError::TooLarge;
    const auto nearest = static_cast<Cents>(std::llround(number * 100));
    for (Cents candidate = nearest - 2; candidate <= nearest + 2; ++candidate) {
        if (candidate < 0 || static_cast<double>(candidate) / 100 != number)
            continue;
        if (candidate > kMaxCents)
            return AmountError::TooLarge;
        cents = candidate;
        return AmountError::None;
    }
    const FifteenDigits shown = fifteenDigitsOf(number);
    if (shown.count - shown.point > 2)
        return AmountError::NotCents;
    Cents value = 0; // below 2^53 / 100: 16 digits at most
    for (int k = 0; k < shown.point + 2; ++k)
        value = value * 10 + (k < shown.count ? shown.digits[k] - '0' : 0);
    if (value > kMaxCents)
        return AmountError::TooLarge;
    cents = value;
    return AmountError::None;
}

// A whole number of months from `least` to 12, not below 0 (nor -0, which
// its text would show with a sign).
AmountError monthsOfNumber(double number, int least, AmountError error, int &months) {
    if (std::signbit(number) || number != std::floor(number) || number < least || number > 12)
        return error;
    months = static_cast<int>(number);
    return AmountError::None;
}

} // namespace

AmountError readCentsOfCell(const Cell &cell, Cents &cents) {
    return isNumber(cell) ? centsOfNumber(cell.number, cents) : readCents(textOf(cell), cents);
}

AmountError readExactAmount(const Cell &cell, double &amount) {
    if (!isNumber(cell))
        return readExactAmount(textOf(cell), amount);
    if (cell.number < 0)
        return AmountError::Negative;
    amount = cell.number == 0 ? 0.0 : cell.number;
    return AmountError::None;
}

AmountError readMonths(const Cell &cell, int &months) {
    if (isNumber(cell))
        return monthsOfNumber(cell.number, 1, AmountError::NotMonths, months);
    return readMonthsFrom(textOf(cell), 1, AmountError::NotMonths, months);
}

AmountError readMonthCount(const Cell &cell, int &months) {
    if (isNumber(cell))
        return monthsOfNumber(cell.number, 0, AmountError::NotMonthCount, months);
    return readMonthsFrom(textOf(cell), 0, AmountError::NotMonthCount, months);
}

} // namespace tovanic::payroll
