/*
 * Judges the type and number of an identity document and words what is wrong for a message, an
 * empty string meaning nothing was found. identityError checks the type first, then takes a
 * resident card through length, digits, date of birth and check digit, and stops at the first
 * fault. That order matters, as the helpers for the later steps read characters without testing
 * them.
 */
#include "payroll/client/identity.h"

#include "payroll/text/shown.h"

#include <algorithm>
#include <iterator>

namespace tovanic::payroll::client {

namespace {

constexpr std::string_view kIdTypes[] = {
    "居民身份证",
    "中国护照",
    "港澳居民来往内地通行证",
    "港澳居民居住证",
    "台湾居民来往大陆通行证",
    "台湾居民居住证",
    "外国护照",
    "外国人永久居留身份证",
    "外国人工作许可证(A类)",
    "外国人工作许可证(B类)",
    "外国人工作许可证(C类)",
    "其他个人证件",
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Tests neither the bounds nor the characters, so the caller must have made sure of `count` digits
// from `at` on.
int digitsAt(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// Gregorian leap years: 29 February holds in 2000 but not in 1900. The month is tested first
// because it indexes kDays.
bool isCalendarDay(int year, int month, int day) {
    if (year < 1800 || month < 1 || month > 12 || day < 1)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

} // namespace

std::span<const std::string_view> idTypes() {
    return kIdTypes;
}

char residentIdCheck(std::string_view first17) {
    // The weights are 2^(17 - i) mod 11; the check makes the weighted sum
    // 1 mod 11.
    static constexpr int kWeights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (std::size_t i = 0; i < 17; ++i)
        sum += (first17[i] - '0') * kWeights[i];
    // For a remainder r the string holds (12 - r) mod 11, with X for 10: a sum of 13 leaves 2 and
    // gives X, as 2 + 10 is 1 mod 11.
    return "10X98765432"[sum % 11];
}

std::string idTypeError(std::string_view type) {
    if (type.empty())
        return "is empty (the client refuses a row without its 证件类型)";
    if (std::find(std::begin(kIdTypes), std::end(kIdTypes), type) == std::end(kIdTypes))
        return "is no 证件类型 of the client (居民身份证, 中国护照, 外国护照, ...)";
    return {};
}

std::string identityError(std::string_view type, std::string_view number) {
    if (std::string error = idTypeError(type); !error.empty())
        return error;
    if (number.empty())
        return "is empty (the client refuses a row without its full 证件号码)";
    if (type != kResidentIdCard) {
        if (number.find_first_of(" \t") != std::string_view::npos)
            return "has blanks inside";
        return {};
    }
    if (number.size() != 18)
        return "has " + std::to_string(number.size()) +
               " characters (a 居民身份证 number has 18: 17 digits and a check digit)";
    // Must come before the date and the check digit, which both subtract '0' from these
    // characters.
    if (!std::all_of(number.begin(), number.begin() + 17, isDigit))
        return "has a character that is no digit in its first 17 (a 居民身份证 number has "
               "17 digits and a check digit)";
    char last = number[17];
    if (last == 'x')
        last = 'X';
    if (!isDigit(last) && last != 'X')
        return "ends in " + shown(number.substr(17)) + ", which is no check digit (0 to 9 or X)";
    // Digits 7 to 14 are the date as YYYYMMDD: 19900230 splits into 1990, 2 and 30 and is refused.
    if (!isCalendarDay(digitsAt(number, 6, 4), digitsAt(number, 10, 2), digitsAt(number, 12, 2)))
        return "holds no date of birth (" + std::string(number.substr(6, 8)) +
               " is no day of the calendar)";
    const char check = residentIdCheck(number);
    if (last != check)
        return std::string("has the check digit ") + last + ", where its first 17 digits give " +
               check + " (GB 11643)";
    return {};
}

} // namespace tovanic::payroll::client
