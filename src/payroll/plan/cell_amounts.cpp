#include "payroll/plan/cell_amounts.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace tovanic::payroll {

namespace {

constexpr Problem kNotCents = "is not an amount (plain digits and at most two decimals)";
constexpr Problem kNotAmount = "is not an amount (plain digits, optionally a point and decimals)";
constexpr Problem kNegative = "is negative (amounts are 0 or more)";
constexpr Problem kTooLarge = "is too large (at most 999999999999.99)";
constexpr Problem kTooLargeForNumber = "is too large for a number";
constexpr Problem kNotMonths = "is not a month count (a whole number from 1 to 12)";
constexpr Problem kNotMonthCount = "is not a month count (a whole number from 0 to 12)";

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

std::string_view trimBlanks(std::string_view cell) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!cell.empty() && isBlank(cell.front()))
        cell.remove_prefix(1);
    while (!cell.empty() && isBlank(cell.back()))
        cell.remove_suffix(1);
    return cell;
}

Problem readCents(std::string_view cell, Cents &cents) {
    const std::string_view text = withoutSignOfZero(trimBlanks(cell));
    std::size_t whole = 0, decimals = 0;
    if (!splitDecimal(text, whole, decimals) || decimals > 2)
        return looksNegative(text) ? kNegative : kNotCents;
    std::size_t first = 0;
    while (first + 1 < whole && text[first] == '0')
        ++first;
    if (whole - first > 12)
        return kTooLarge;
    Cents value = 0;
    for (std::size_t i = first; i < whole; ++i)
        value = value * 10 + (text[i] - '0');
    for (std::size_t i = 0; i < 2; ++i)
        value = value * 10 + (i < decimals ? text[whole + 1 + i] - '0' : 0);
    cents = value;
    return nullptr;
}

Problem readExactAmount(std::string_view cell, double &amount) {
    const std::string_view text = withoutSignOfZero(trimBlanks(cell));
    std::size_t whole = 0, decimals = 0;
    if (!splitDecimal(text, whole, decimals))
        return looksNegative(text) ? kNegative : kNotAmount;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Below the smallest double the nearest is 0; above the largest there is none.
        if (text.substr(0, whole).find_first_not_of('0') != std::string_view::npos)
            return kTooLargeForNumber;
        value = 0;
    } else if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return kTooLargeForNumber;
    }
    amount = value;
    return nullptr;
}

namespace {

// Digits of a value from `least` to 12, as many zeros before them as
// there may be.
Problem readMonthsFrom(std::string_view cell, int least, Problem problem, int &months) {
    std::string_view text = trimBlanks(cell);
    if (text.empty() || countDigits(text, 0) != text.size())
        return problem;
    while (text.size() > 1 && text[0] == '0')
        text.remove_prefix(1);
    if (text.size() > 2)
        return problem;
    int value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    if (value < least || value > 12)
        return problem;
    months = value;
    return nullptr;
}

} // namespace

Problem readMonths(std::string_view cell, int &months) {
    return readMonthsFrom(cell, 1, kNotMonths, months);
}

Problem readMonthCount(std::string_view cell, int &months) {
    return readMonthsFrom(cell, 0, kNotMonthCount, months);
}

} // namespace tovanic::payroll
