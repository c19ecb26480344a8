#include "payroll/plan/cell_amounts.h"

#include "payroll/input/number_format.h"
#include "payroll/text/ascii.h"
#include "payroll/text/cents_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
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

// kBlanks, tested inline: every amount cell comes here.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
static_assert(kBlanks == std::string_view(" \t"));

// The digit c stands for, or a number above 9 where it is none.
unsigned digitOf(char c) {
    return static_cast<unsigned char>(c) - static_cast<unsigned>('0');
}

// A cell's text read in one pass: blanks, a minus sign perhaps, digits,
// optionally a point and at least one digit more, blanks.
struct Decimal {
    bool plain;              // the text is such a decimal
    bool negative;           // after a minus sign
    bool zero;               // no digit but 0
    std::string_view number; // from the first digit to the last
    std::size_t decimals;    // digits after the point
    std::size_t significant; // digits before it from the first that is not 0
    // The whole digits and two decimals as cents, where significant is at
    // most kMaxWholeDigits.
    std::uint64_t cents;
};

// Inlined: the caller uses only some of what it finds.
[[gnu::always_inline]] inline Decimal readDecimal(std::string_view text) {
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p != end && isBlank(*p))
        ++p;
    const bool negative = p != end && *p == '-';
    p += negative ? 1 : 0;
    const char *const first = p;
    while (p != end && *p == '0')
        ++p;
    const char *const significant = p;
    std::uint64_t cents = 0; // wraps round beyond 19 digits, and is then not used
    for (unsigned digit; p != end && (digit = digitOf(*p)) <= 9; ++p)
        cents = cents * 10 + digit;
    const std::size_t wholeSignificant = static_cast<std::size_t>(p - significant);
    bool plain = p != first;
    bool zero = wholeSignificant == 0;
    std::size_t decimals = 0;
    if (p != end && *p == '.') {
        const char *const point = ++p;
        unsigned digit = 0;
        unsigned others = 0; // the decimals beyond two, or'ed
        if (p != end && (digit = digitOf(*p)) <= 9) {
            cents = cents * 10 + digit;
            if (++p != end && (digit = digitOf(*p)) <= 9) {
                cents = cents * 10 + digit;
                for (++p; p != end && (digit = digitOf(*p)) <= 9; ++p)
                    others |= digit;
            }
        }
        decimals = static_cast<std::size_t>(p - point);
        plain = plain && decimals > 0;
        zero = zero && cents == 0 && others == 0;
    }
    const char *const last = p;
    while (p != end && isBlank(*p))
        ++p;
    if (decimals < 2)
        cents *= decimals == 0 ? 100 : 10;
    return {plain && p == end,
            negative,
            zero,
            std::string_view(first, static_cast<std::size_t>(last - first)),
            decimals,
            wholeSignificant,
            cents};
}

// Any other cell, out of line: its registers are not saved for the most.
[[gnu::noinline]] AmountError readCentsSlowly(std::string_view cell, Cents &cents) {
    const Decimal read = readDecimal(cell);
    if (!read.plain)
        return AmountError::NotCents;
    // A minus sign before an amount is said so; before zero it is no matter.
    if (read.negative && !read.zero)
        return AmountError::Negative;
    if (read.decimals > 2)
        return AmountError::NotCents;
    if (read.significant > kMaxWholeDigits)
        return AmountError::TooLarge;
    cents = static_cast<Cents>(read.cents);
    return AmountError::None;
}

} // namespace

AmountError readCents(std::string_view cell, Cents &cents) {
    // Most cells are digits, a point and two more, as a payroll writes
    // them: those short enough to be no more than kMaxCents, read here in
    // one pass, anything else by readCentsSlowly.
    const std::size_t size = cell.size();
    if (size >= 4 && size <= kMaxWholeDigits + 3 && cell[size - 3] == '.') {
        // The largest of the digits tells whether all are: a move for each
        // byte where a flag would take two.
        std::uint64_t value = 0;
        unsigned largest = 0;
        for (std::size_t k = 0; k < size - 3; ++k) {
            const unsigned digit = digitOf(cell[k]);
            largest = std::max(largest, digit);
            value = value * 10 + digit;
        }
        const unsigned tens = digitOf(cell[size - 2]);
        const unsigned units = digitOf(cell[size - 1]);
        if (std::max({largest, tens, units}) <= 9) {
            cents = static_cast<Cents>(value * 100 + tens * 10 + units);
            return AmountError::None;
        }
    }
    return readCentsSlowly(cell, cents);
}

AmountError readExactAmount(std::string_view cell, double &amount) {
    const Decimal read = readDecimal(cell);
    if (!read.plain)
        return AmountError::NotAmount;
    if (read.negative && !read.zero)
        return AmountError::Negative;
    const std::string_view text = read.number;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Below the smallest double the nearest is 0; above the largest there is none.
        if (read.significant > 0)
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
// there may be, blanks around them.
AmountError readMonthsFrom(std::string_view cell, int least, AmountError error, int &months) {
    // Most cells are a digit or two and nothing else, read here at once.
    if (const std::size_t size = cell.size(); size == 1 || size == 2) {
        unsigned value = digitOf(cell[0]);
        bool digits = value <= 9;
        if (size == 2) {
            const unsigned units = digitOf(cell[1]);
            digits = digits && units <= 9;
            value = value * 10 + units;
        }
        if (digits && value >= static_cast<unsigned>(least) && value <= 12) {
            months = static_cast<int>(value);
            return AmountError::None;
        }
    }
    const char *p = cell.data();
    const char *const end = p + cell.size();
    while (p != end && isBlank(*p))
        ++p;
    const char *const first = p;
    int value = 0;
    std::size_t significant = 0;
    for (; p != end && isDigit(*p); ++p) {
        significant += significant > 0 || *p != '0' ? 1 : 0;
        if (significant <= 2)
            value = value * 10 + (*p - '0');
    }
    const bool digits = p != first;
    while (p != end && isBlank(*p))
        ++p;
    if (!digits || p != end || significant > 2 || value < least || value > 12)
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
    case AmountError::NotYesNo:
        return "is not yes or no (是 or 否, 1 or 0, true or false)";
    case AmountError::BothRules:
        return "is yes, and so is 首次任职 (a first job of the year had no employer last year)";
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

AmountError readMonthsOfCell(const Cell &cell, int &months) {
    if (isNumber(cell))
        return monthsOfNumber(cell.number, 1, AmountError::NotMonths, months);
    return readMonthsFrom(textOf(cell), 1, AmountError::NotMonths, months);
}

AmountError readMonthCount(const Cell &cell, int &months) {
    if (isNumber(cell))
        return monthsOfNumber(cell.number, 0, AmountError::NotMonthCount, months);
    return readMonthsFrom(textOf(cell), 0, AmountError::NotMonthCount, months);
}

AmountError readYesNo(const Cell &cell, bool &yes) {
    if (isNumber(cell)) {
        if (cell.number != 0 && cell.number != 1)
            return AmountError::NotYesNo;
        yes = cell.number == 1;
        return AmountError::None;
    }
    const std::string_view text = trimmed(textOf(cell));
    if (text.empty() || text == "否" || text == "0" || equalsIgnoringAsciiCase(text, "false")) {
        yes = false;
        return AmountError::None;
    }
    if (text == "是" || text == "1" || equalsIgnoringAsciiCase(text, "true")) {
        yes = true;
        return AmountError::None;
    }
    return AmountError::NotYesNo;
}

} // namespace tovanic::payroll
