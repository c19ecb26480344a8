/*
 * Tells whether a number format shows its numbers as dates or times, either by ranges of built-in
 * ids or from a format code. The code is scanned once from left to right: literal text and
 * bracketed sections are stepped over, and the scan stops at the first date or time token. Nothing
 * is kept between calls.
 */
#include "payroll/input/workbook/date_formats.h"

#include "payroll/text/ascii.h"

#include <cstddef>

namespace tovanic::payroll::workbook {

namespace {

// The inside of [h], [hh], [mm], [ss]...: hours, minutes or seconds elapsed.
bool isElapsedTime(std::string_view inside) {
    if (inside.empty())
        return false;
    const char unit = lowerAscii(inside.front());
    if (unit != 'h' && unit != 'm' && unit != 's')
        return false;
    for (const char c : inside)
        if (lowerAscii(c) != unit)
            return false;
    return true;
}

} // namespace

bool isBuiltInDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) ||
           (id >= 50 && id <= 58);
}

bool isDateFormatCode(std::string_view code) {
    for (std::size_t i = 0; i < code.size(); ++i) {
        switch (lowerAscii(code[i])) {
        case '"': {
            const std::size_t close = code.find('"', i + 1);
            // An unclosed quote makes the rest literal, so no token can follow.
            if (close == std::string_view::npos)
                return false;
            i = close;
            break;
        }
        case '\\':
        case '_':
        case '*':
            // With the loop's own step this passes two characters; after a mark that ends the
            // code, the loop just ends.
            ++i; // the next character as it is
            break;
        case '[': {
            const std::size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos)
                return false;
            // "[hh]:mm" ends here as true, while "[Red]0" goes on after the bracket.
            if (isElapsedTime(code.substr(i + 1, close - i - 1)))
                return true;
            i = close;
            break;
        }
        case 'y':
        case 'm':
        case 'd':
        case 'h':
        case 's':
            return true;
        case 'a':
            if (equalsIgnoringAsciiCase(code.substr(i, 5), "am/pm") ||
                equalsIgnoringAsciiCase(code.substr(i, 3), "a/p"))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace tovanic::payroll::workbook
