#include "payroll/input/number_format.h"

#include "payroll/text/ascii.h"
#include "payroll/text/utf8.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace tovanic::payroll {

FifteenDigits fifteenDigitsOf(double number) {
    FifteenDigits decimal;
    number = std::fabs(number);
    if (number == 0)
        return decimal;
    // d.dddddddddddddde±x: the digits rounded to 15, correctly.
    char text[32];
    const char *const end =
        std::to_chars(text, text + sizeof text, number, std::chars_format::scientific, 14).ptr;
    decimal.digits[0] = text[0];
    std::copy(text + 2, text + 16, decimal.digits + 1);
    int exponent = 0;
    const char *at = text + 17;
    if (*at == '+')
        ++at;
    std::from_chars(at, end, exponent);
    decimal.point = exponent + 1;
    decimal.count = 15;
    while (decimal.count > 0 && decimal.digits[decimal.count - 1] == '0')
        --decimal.count;
    return decimal;
}

namespace {

// The shortest decimal that reads back as the number, without an exponent.
void appendShortest(std::string &out, double number) {
    char text[400];
    out.append(text, std::to_chars(text, text + sizeof text, number, std::chars_format::fixed).ptr);
}

// The length of the character at `at`, or 0 at the end.
std::size_t characterLength(std::string_view code, std::size_t at) {
    return at < code.size() ? codePointAt(code, at).length : 0;
}

// Where the quoted text or the section in brackets that starts at `at` ends
// (its closing character), or npos.
std::size_t closing(std::string_view code, std::size_t at) {
    return code.find(code[at] == '"' ? '"' : ']', at + 1);
}

// The sections of a code, split at its semicolons; false for a quote or a
// bracket left open.
bool splitSections(std::string_view code, std::vector<std::string_view> &sections) {
    std::size_t begin = 0;
    for (std::size_t i = 0; i < code.size();) {
        const char c = code[i];
        if (c == '"' || c == '[') {
            const std::size_t close = closing(code, i);
            if (close == std::string_view::npos)
                return false;
            i = close + 1;
        } else if (c == '\\' || c == '_' || c == '*') {
            i += 1 + characterLength(code, i + 1);
        } else if (c == ';') {
            sections.push_back(code.substr(begin, i - begin));
            begin = ++i;
        } else {
            ++i;
        }
    }
    sections.push_back(code.substr(begin));
    return true;
}

// The text placeholder @, outside quotes: the section is the one for texts.
bool isTextSection(std::string_view section) {
    for (std::size_t i = 0; i < section.size();) {
        const char c = section[i];
        if (c == '@')
            return true;
        if (c == '"' || c == '[')
            i = closing(section, i) + 1; // splitSections saw it closed
        else if (c == '\\' || c == '_' || c == '*')
            i += 1 + characterLength(section, i + 1);
        else
            ++i;
    }
    return false;
}

// What a section in brackets shows: nothing for a colour or a locale
// ([Red], [Color10], [$-804]), its symbol for a currency ([$¥-804]). False
// for what is not understood here: a condition ([>100]), other numerals
// ([DBNum1]), elapsed time.
bool bracketShows(std::string_view inside, std::string_view &shown) {
    shown = {};
    if (!inside.empty() && inside.front() == '$') {
        inside.remove_prefix(1);
        shown = inside.substr(0, inside.find('-'));
        return true;
    }
    static constexpr std::string_view kColours[] = {"black",   "blue", "cyan",  "green",
                                                    "magenta", "red",  "white", "yellow"};
    for (const std::string_view colour : kColours)
        if (equalsIgnoringAsciiCase(inside, colour))
            return true;
    const std::string_view number = inside.size() > 5 ? inside.substr(5) : std::string_view();
    return equalsIgnoringAsciiCase(inside.substr(0, 5), "color") && !number.empty() &&
           number.find_first_not_of("0123456789") == std::string_view::npos;
}

// Of [h], [mm], [ss]...: its unit, or 0 for anything else.
char elapsedUnit(std::string_view inside) {
    if (inside.empty())
        return 0;
    const char unit = lowerAscii(inside.front());
    if (unit != 'h' && unit != 'm' && unit != 's')
        return 0;
    for (const char c : inside)
        if (lowerAscii(c) != unit)
            return 0;
    return unit;
}

// The length of General at the start of a code, in English or as a Chinese
// spreadsheet names it (G/通用格式); 0 where it is not there.
std::size_t generalLength(std::string_view code) {
    static constexpr std::string_view kChinese = "G/通用格式";
    if (equalsIgnoringAsciiCase(code.substr(0, 7), "general"))
        return 7;
    return code.starts_with(kChinese) ? kChinese.size() : 0;
}

// Spreadsheets take a code of 255 characters at most; a longer one would
// only make a cell's text long.
constexpr std::size_t kMostCodeUnits = 255;

// The characters a number's format shows as they are, unquoted; / is a
// fraction's.
constexpr std::string_view kPlainLiterals = "$-+():!^&'~{}<>= ";

void putDigits(std::string &out, std::int64_t value, int width) {
    char text[24];
    const auto length =
        static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text);
    if (length < static_cast<std::size_t>(width))
        out.append(static_cast<std::size_t>(width) - length, '0');
    out.append(text, length);
}

// The decimal rounded half away from zero to `decimals` places.
void roundTo(FifteenDigits &decimal, int decimals) {
    const int keep = decimal.point + decimals; // the digits that stay
    if (decimal.count <= keep)
        return;
    if (keep < 0) { // below half of the last place
        decimal.count = decimal.point = 0;
        return;
    }
    const bool up = decimal.digits[keep] >= '5';
    decimal.count = keep;
    if (up) {
        int k = keep - 1;
        while (k >= 0 && decimal.digits[k] == '9')
            --k;
        if (k < 0) { // 999.5 to 1000
            decimal.digits[0] = '1';
            decimal.count = 1;
            ++decimal.point;
        } else {
            ++decimal.digits[k];
            decimal.count = k + 1;
        }
    }
    while (decimal.count > 0 && decimal.digits[decimal.count - 1] == '0')
        --decimal.count;
    if (decimal.count == 0)
        decimal.point = 0;
}

// The serial days of the 1900 system: day 1 is 1900-01-01, day 60 the
// 1900-02-29 it counts, day 61 1900-03-01; the last 9999-12-31.
constexpr std::int64_t kLeapDayOf1900 = 60;
constexpr std::int64_t kLastDay = 2958465;
constexpr std::int64_t kDayOf1970 = 25569;

} // namespace

ShownFormat ShownFormat::ofCode(std::string_view code) {
    std::vector<std::string_view> sections;
    if (utf16Units(code) > kMostCodeUnits || !splitSections(code, sections) || sections.size() > 4)
        return {};
    // The one for texts is the last, whichever it is; past three, the fourth.
    if (sections.size() == 4 || isTextSection(sections.back()))
        sections.pop_back();
    if (sections.empty())
        return {};
    ShownFormat format;
    switch (format.parseTime(sections.front())) {
    case Found::Time:
        return format;
    case Found::NotUnderstood:
        return {};
    case Found::NotTime:
        break;
    }
    for (const std::string_view text : sections) {
        Section section;
        if (!parseNumber(text, section))
            return {};
        format.sections_.push_back(std::move(section));
    }
    const std::vector<Piece> &first = format.sections_.front().pieces;
    if (format.sections_.size() == 1 && first.size() == 1 && first.front().part == Part::General)
        return {};
    format.shape_ = Shape::Number;
    return format;
}

ShownFormat ShownFormat::ofBuiltIn(int id) {
    switch (id) {
    case 1:
        return ofCode("0");
    case 2:
        return ofCode("0.00");
    case 3:
        return ofCode("#,##0");
    case 4:
        return ofCode("#,##0.00");
    case 9:
        return ofCode("0%");
    case 10:
        return ofCode("0.00%");
    case 14:
    case 15:
    case 16:
    case 17:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 36:
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
    case 57:
    case 58:
        return ofCode("yyyy-mm-dd");
    case 18:
    case 19:
    case 20:
    case 21:
    case 32:
    case 33:
    case 34:
    case 35:
    case 45:
    case 55:
    case 56:
        return ofCode("hh:mm:ss");
    case 22:
        return ofCode("yyyy-mm-dd hh:mm:ss");
    case 37:
        return ofCode("#,##0 ;(#,##0)");
    case 38:
        return ofCode("#,##0 ;[Red](#,##0)");
    case 39:
        return ofCode("#,##0.00;(#,##0.00)");
    case 40:
        return ofCode("#,##0.00;[Red](#,##0.00)");
    case 46:
        return ofCode("[h]:mm:ss");
    case 47:
        return ofCode("mm:ss.0");
    default: // General, fractions, exponents, text, and those of a locale
        return {};
    }
}

bool ShownFormat::parseNumber(std::string_view code, Section &section) {
    std::vector<Piece> &pieces = section.pieces;
    const auto addText = [&](std::string_view text) {
        if (text.empty())
            return;
        if (!pieces.empty() && pieces.back().part == Part::Text)
            pieces.back().text += text;
        else
            pieces.emplace_back(Part::Text, 0, text);
    };
    bool afterPoint = false, general = false;
    // Commas after a digit place: a thousands separator before another
    // digit place, and shown as nothing; otherwise each divides by 1000.
    int commas = 0;
    const auto settleCommas = [&](bool digitFollows) {
        if (!digitFollows)
            section.shift -= 3 * commas;
        commas = 0;
    };
    const auto afterDigit = [&] {
        return !pieces.empty() &&
               (pieces.back().part == Part::Zero || pieces.back().part == Part::Hash ||
                pieces.back().part == Part::Space);
    };
    for (std::size_t i = 0; i < code.size();) {
        const char c = code[i];
        if (c == '0' || c == '#' || c == '?') {
            settleCommas(true);
            pieces.emplace_back(c == '0' ? Part::Zero : c == '#' ? Part::Hash : Part::Space);
            ++(afterPoint ? section.decimals : section.integers);
            ++i;
            continue;
        }
        if (c == ',') {
            if (afterDigit() || commas > 0)
                ++commas;
            else
                addText(",");
            ++i;
            continue;
        }
        settleCommas(false);
        if (c == '"' || c == '[') {
            const std::size_t close = closing(code, i);
            const std::string_view inside = code.substr(i + 1, close - i - 1);
            std::string_view shown = inside;
            if (c == '[' && !bracketShows(inside, shown))
                return false;
            addText(shown);
            i = close + 1;
        } else if (c == '\\' || c == '_' || c == '*') {
            // The next character as it is, a space as wide as it, or a fill.
            const std::size_t length = characterLength(code, i + 1);
            if (c != '*')
                addText(c == '\\' ? code.substr(i + 1, length) : " ");
            i += 1 + length;
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
            pieces.emplace_back(Part::Point);
            ++i;
        } else if (c == '.' || c == '%' || kPlainLiterals.find(c) != std::string_view::npos) {
            if (c == '%')
                section.shift += 2;
            addText(code.substr(i, 1));
            ++i;
        } else if (const std::size_t length = generalLength(code.substr(i)); length && !general) {
            general = true;
            pieces.emplace_back(Part::General);
            i += length;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            const std::size_t length = characterLength(code, i);
            addText(code.substr(i, length));
            i += length;
        } else {
            return false; // an exponent, a fraction, a letter, a digit of its own
        }
    }
    settleCommas(false);
    return !general || (section.integers + section.decimals == 0 && section.shift == 0);
}

ShownFormat::Found ShownFormat::parseTime(std::string_view code) {
    // The fields of a date or a time, in order.
    struct Field {
        char unit;        // y, m (a month or minutes), d, h, s, p (AM/PM)
        std::size_t size; // its letters
        bool bracketed;   // [h], [mm], [ss]
        std::size_t piece;
    };
    std::vector<Field> fields;
    Section section;
    std::vector<Piece> &pieces = section.pieces;
    const auto addText = [&](std::string_view text) {
        if (text.empty())
            return;
        if (!pieces.empty() && pieces.back().part == Part::Text)
            pieces.back().text += text;
        else
            pieces.emplace_back(Part::Text, 0, text);
    };
    const auto addField = [&](char unit, std::size_t size, bool bracketed) {
        fields.push_back({unit, size, bracketed, pieces.size()});
        pieces.emplace_back(Part::Hours); // its unit once m is known as minutes or a month
    };
    bool otherNumerals = false;
    int decimals = 0;
    for (std::size_t i = 0; i < code.size();) {
        const char c = lowerAscii(code[i]);
        if (c == '"' || c == '[') {
            const std::size_t close = closing(code, i);
            const std::string_view inside = code.substr(i + 1, close - i - 1);
            std::string_view shown = inside;
            if (c == '[') {
                if (const char unit = elapsedUnit(inside)) {
                    addField(unit, inside.size(), true);
                    shown = {};
                } else if (equalsIgnoringAsciiCase(inside.substr(0, 5), "dbnum") ||
                           equalsIgnoringAsciiCase(inside.substr(0, 6), "natnum")) {
                    otherNumerals = true;
                    shown = {};
                } else if (!bracketShows(inside, shown)) {
                    return Found::NotUnderstood; // a condition
                }
            }
            addText(shown);
            i = close + 1;
        } else if (c == '\\' || c == '_' || c == '*') {
            const std::size_t length = characterLength(code, i + 1);
            if (c != '*')
                addText(c == '\\' ? code.substr(i + 1, length) : " ");
            i += 1 + length;
        } else if (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's') {
            std::size_t size = 1;
            while (i + size < code.size() && lowerAscii(code[i + size]) == c)
                ++size;
            addField(c, size, false);
            i += size;
        } else if (equalsIgnoringAsciiCase(code.substr(i, 5), "am/pm") ||
                   equalsIgnoringAsciiCase(code.substr(i, 3), "a/p")) {
            const std::size_t size = lowerAscii(code[i + 1]) == 'm' ? 5 : 3;
            addField('p', size, false);
            i += size;
        } else if (c == '.' && !fields.empty() && fields.back().unit == 's' &&
                   fields.back().piece + 1 == pieces.size() && i + 1 < code.size() &&
                   code[i + 1] == '0') {
            std::size_t zeros = 1;
            while (i + 1 + zeros < code.size() && code[i + 1 + zeros] == '0')
                ++zeros;
            if (zeros > 3 || decimals != 0)
                return Found::NotUnderstood;
            decimals = static_cast<int>(zeros);
            pieces.emplace_back(Part::Fraction, static_cast<unsigned char>(zeros));
            i += 1 + zeros;
        } else {
            const std::size_t length = characterLength(code, i);
            addText(code.substr(i, length));
            i += length;
        }
    }
    if (fields.empty())
        return Found::NotTime;

    // m is minutes after hours or before seconds, and a month otherwise.
    bool hasDate = false, hasTime = false, hasHalfDay = false;
    char elapsed = 0; // the unit of the first field in brackets
    for (std::size_t k = 0; k < fields.size(); ++k) {
        Field &field = fields[k];
        if (field.unit == 'm' && !field.bracketed) {
            const bool minutes =
                field.size <= 2 && ((k > 0 && fields[k - 1].unit == 'h') ||
                                    (k + 1 < fields.size() && fields[k + 1].unit == 's'));
            field.unit = minutes ? 'i' : 'M';
        } else if (field.unit == 'm') {
            field.unit = 'i';
        }
        if (field.bracketed && elapsed == 0)
            elapsed = field.unit;
        hasDate = hasDate || field.unit == 'y' || field.unit == 'M' || field.unit == 'd';
        hasTime = hasTime || field.unit == 'h' || field.unit == 'i' || field.unit == 's';
        hasHalfDay = hasHalfDay || field.unit == 'p';
    }
    secondDecimals_ = decimals;
    if (elapsed == 0) {
        shape_ = hasDate && (hasTime || hasHalfDay) ? Shape::DateTime
                 : hasDate                          ? Shape::Date
                                                    : Shape::Time;
        if (shape_ == Shape::Date)
            secondDecimals_ = 0;
        return Found::Time;
    }
    // Elapsed time: its fields as they stand, the first in brackets counting
    // all of its unit, those after it within the next larger unit.
    if (hasDate || hasHalfDay || otherNumerals)
        return Found::NotUnderstood;
    const auto rank = [](char unit) { return unit == 'h' ? 3 : unit == 'i' ? 2 : 1; };
    for (const Field &field : fields) {
        if (rank(field.unit) > rank(elapsed))
            return Found::NotUnderstood;
        Piece &piece = pieces[field.piece];
        piece.part = field.unit == 'h'   ? Part::Hours
                     : field.unit == 'i' ? Part::Minutes
                                         : Part::Seconds;
        piece.width = static_cast<unsigned char>(std::min<std::size_t>(field.size, 2));
        piece.total = rank(field.unit) == rank(elapsed);
    }
    shape_ = Shape::Elapsed;
    sections_.push_back(std::move(section));
    return Found::Time;
}

void ShownFormat::append(std::string &out, double number) const {
    switch (shape_) {
    case Shape::General:
        return appendShortest(out, number);
    case Shape::Number:
        if (number == 0) // -0 too
            return appendNumber(out, sections_[sections_.size() >= 3 ? 2 : 0], 0);
        if (number > 0)
            return appendNumber(out, sections_[0], number);
        if (sections_.size() >= 2)
            return appendNumber(out, sections_[1], -number);
        out += '-';
        return appendNumber(out, sections_[0], -number);
    case Shape::Date:
    case Shape::DateTime:
    case Shape::Time:
    case Shape::Elapsed:
        if (!appendTime(out, number))
            appendShortest(out, number);
        return;
    }
}

void ShownFormat::appendNumber(std::string &out, const Section &section, double magnitude) const {
    FifteenDigits decimal = fifteenDigitsOf(magnitude);
    if (decimal.count > 0)
        decimal.point += section.shift;
    roundTo(decimal, section.decimals);
    // The digit `k` places after the first of the integer part.
    const auto digit = [&](int k) { return k >= 0 && k < decimal.count ? decimal.digits[k] : '0'; };
    const int whole = std::max(decimal.point, 0); // digits before the point
    // The last decimal place shown: a 0 place, or one whose digit is not 0.
    int lastDecimal = -1, place = 0;
    bool pointSeen = false;
    for (const Piece &piece : section.pieces) {
        pointSeen = pointSeen || piece.part == Part::Point;
        if (!pointSeen ||
            (piece.part != Part::Zero && piece.part != Part::Hash && piece.part != Part::Space))
            continue;
        if (piece.part == Part::Zero || digit(decimal.point + place) != '0')
            lastDecimal = place;
        ++place;
    }
    // The integer's digits fill its places from the right; the first place
    // takes those left over.
    bool afterPoint = false;
    int integerPlace = 0, decimalPlace = 0;
    for (const Piece &piece : section.pieces) {
        switch (piece.part) {
        case Part::Text:
            out += piece.text;
            break;
        case Part::Point:
            if (section.integers == 0)
                for (int k = 0; k < whole; ++k)
                    out += digit(k);
            out += '.';
            afterPoint = true;
            break;
        case Part::General:
            appendShortest(out, magnitude);
            break;
        case Part::Zero:
        case Part::Hash:
        case Part::Space:
            if (afterPoint) {
                if (decimalPlace <= lastDecimal)
                    out += digit(decimal.point + decimalPlace);
                else if (piece.part == Part::Space)
                    out += ' ';
                ++decimalPlace;
                break;
            }
            if (const int k = whole - section.integers + integerPlace; k >= 0)
                for (int from = integerPlace == 0 ? 0 : k; from <= k; ++from)
                    out += digit(from);
            else if (piece.part != Part::Hash)
                out += piece.part == Part::Zero ? '0' : ' ';
            ++integerPlace;
            break;
        default:
            break;
        }
    }
}

bool ShownFormat::appendTime(std::string &out, double serial) const {
    if (!(serial >= 0))
        return false; // no spreadsheet shows a negative date or time
    static constexpr std::int64_t kPowers[] = {1, 10, 100, 1000};
    const std::int64_t scale = kPowers[secondDecimals_];
    // Rounded to what is shown of a second; within 2^53, exactly.
    const double units = serial * 86400 * static_cast<double>(scale);
    if (units >= 9007199254740992.0)
        return false;
    const auto total = static_cast<std::int64_t>(std::llround(units));
    const std::int64_t seconds = total / scale, fraction = total % scale;
    const auto putFraction = [&] {
        if (secondDecimals_ == 0)
            return;
        out += '.';
        putDigits(out, fraction, secondDecimals_);
    };
    if (shape_ == Shape::Elapsed) {
        for (const Piece &piece : sections_.front().pieces) {
            switch (piece.part) {
            case Part::Text:
                out += piece.text;
                break;
            case Part::Hours:
                putDigits(out, seconds / 3600, piece.width);
                break;
            case Part::Minutes:
                putDigits(out, piece.total ? seconds / 60 : seconds / 60 % 60, piece.width);
                break;
            case Part::Seconds:
                putDigits(out, piece.total ? seconds : seconds % 60, piece.width);
                break;
            case Part::Fraction:
                out += '.';
                putDigits(out, fraction, piece.width);
                break;
            default:
                break;
            }
        }
        return true;
    }
    const std::int64_t day = seconds / 86400, within = seconds % 86400;
    if (shape_ != Shape::Time) {
        if (day == 0 || day == kLeapDayOf1900 || day > kLastDay)
            return false;
        // Before the day it adds, the 1900 system is a day behind the calendar.
        const std::int64_t since1970 = day - kDayOf1970 + (day < kLeapDayOf1900 ? 1 : 0);
        const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{since1970}}};
        putDigits(out, static_cast<int>(date.year()), 4);
        out += '-';
        putDigits(out, static_cast<unsigned>(date.month()), 2);
        out += '-';
        putDigits(out, static_cast<unsigned>(date.day()), 2);
        if (shape_ == Shape::Date)
            return true;
        out += ' ';
    }
    putDigits(out, within / 3600, 2);
    out += ':';
    putDigits(out, within / 60 % 60, 2);
    out += ':';
    putDigits(out, within % 60, 2);
    putFraction();
    return true;
}

} // namespace tovanic::payroll
