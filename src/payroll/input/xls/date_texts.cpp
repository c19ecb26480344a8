#include "payroll/input/xls/date_texts.h"

#include <charconv>

namespace tovanic::payroll::xls {

namespace {

constexpr double kSecondsADay = 86400;
// 1904-01-01 as a serial day of the 1900 system.
constexpr long k1904 = 1462;

// The digits of `text` from `at`, `count` of them, then `after` unless it is
// 0; false when they are not there.
bool digitsAt(std::string_view text, std::size_t at, std::size_t count, char after, long &value) {
    if (text.size() < at + count + (after ? 1 : 0))
        return false;
    for (std::size_t i = at; i < at + count; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    std::from_chars(text.data() + at, text.data() + at + count, value);
    return after == 0 || text[at + count] == after;
}

bool leap(long year) {
    return year % 4 == 0; // as libfreexl counts
}

// Days from the first of January of `base` to the day, counted as libfreexl
// counts them.
std::optional<long> daysFrom(long base, long year, long month, long day) {
    constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < base || month < 1 || month > 12 || day < 1 ||
        day > kMonthDays[month - 1] + (month == 2 && leap(year) ? 1 : 0))
        return std::nullopt;
    long days = 0;
    for (long y = base; y < year; ++y)
        days += leap(y) ? 366 : 365;
    for (long m = 1; m < month; ++m)
        days += kMonthDays[m - 1] + (m == 2 && leap(year) ? 1 : 0);
    return days + day - 1;
}

// "HH:MM:SS" at `at`, to the end, as seconds.
std::optional<long> secondsAt(std::string_view text, std::size_t at) {
    long hours = 0, minutes = 0, seconds = 0;
    if (text.size() != at + 8 || !digitsAt(text, at, 2, ':', hours) ||
        !digitsAt(text, at + 3, 2, ':', minutes) || !digitsAt(text, at + 6, 2, 0, seconds) ||
        hours > 24 || minutes > 59 || seconds > 59)
        return std::nullopt;
    return hours * 3600 + minutes * 60 + seconds;
}

} // namespace

std::optional<double> serialOfDateText(std::string_view text, bool dates1904) {
    if (text.size() == 8) {
        const std::optional<long> seconds = secondsAt(text, 0);
        if (!seconds)
            return std::nullopt;
        return *seconds / kSecondsADay;
    }
    long year = 0, month = 0, day = 0;
    if (!digitsAt(text, 0, 4, '-', year) || !digitsAt(text, 5, 2, '-', month) ||
        !digitsAt(text, 8, 2, 0, day))
        return std::nullopt;
    // libfreexl's first day is serial 1 (1900-01-01), or 1904-01-02 for
    // serial 1 of the 1904 system.
    const std::optional<long> days = daysFrom(dates1904 ? 1904 : 1900, year, month, day);
    if (!days)
        return std::nullopt;
    const double serial = dates1904 ? static_cast<double>(*days + k1904) : *days + 1.0;
    if (text.size() == 10)
        return serial;
    if (text[10] != ' ')
        return std::nullopt;
    const std::optional<long> seconds = secondsAt(text, 11);
    if (!seconds)
        return std::nullopt;
    return serial + *seconds / kSecondsADay;
}

} // namespace tovanic::payroll::xls
