#include "payroll/output/sheet_xml.h"

#include "payroll/text/utf8.h"

#include <array>
#include <charconv>
#include <cstring>

namespace tovanic::payroll {

namespace {

// The bytes putCellText looks at again: what XML escapes, the controls,
// the underscore that may start an escape, and every byte of a sequence.
constexpr std::array<bool, 256> kLooked = [] {
    std::array<bool, 256> looked{};
    for (int byte = 0; byte < 256; ++byte)
        looked[byte] =
            byte < 0x20 || byte >= 0x80 || byte == '&' || byte == '<' || byte == '>' || byte == '_';
    looked['\t'] = looked['\n'] = false;
    return looked;
}();

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// An escape _xHHHH_ starts at `at`.
bool escapeAt(std::string_view text, std::size_t at) {
    return at + 6 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
           isHex(text[at + 2]) && isHex(text[at + 3]) && isHex(text[at + 4]) &&
           isHex(text[at + 5]) && text[at + 6] == '_';
}

char *putEscape(char *at, char32_t unit) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    at[0] = '_';
    at[1] = 'x';
    at[2] = kDigits[(unit >> 12) & 0xF];
    at[3] = kDigits[(unit >> 8) & 0xF];
    at[4] = kDigits[(unit >> 4) & 0xF];
    at[5] = kDigits[unit & 0xF];
    at[6] = '_';
    return at + 7;
}

char *put(char *at, std::string_view bytes) {
    if (!bytes.empty()) // an empty view may have no bytes to point at
        std::memcpy(at, bytes.data(), bytes.size());
    return at + bytes.size();
}

} // namespace

std::string columnLetters(std::size_t column) {
    std::string letters;
    for (std::size_t rest = column + 1; rest > 0; rest = (rest - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (rest - 1) % 26));
    return letters;
}

char *putCellText(char *at, std::string_view text) {
    std::size_t plain = 0; // where the bytes not yet written begin
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!kLooked[byte]) {
            ++i;
            continue;
        }
        if (byte >= 0x80) {
            const CodePoint point = codePointAt(text, i);
            const bool surrogate = point.point >= 0xD800 && point.point <= 0xDFFF;
            if (!point.stray && !surrogate && point.point != 0xFFFE && point.point != 0xFFFF) {
                i += point.length;
                continue;
            }
            at = put(at, text.substr(plain, i - plain));
            at = point.stray ? put(at, "\xEF\xBF\xBD") : putEscape(at, point.point);
            i += point.length;
            plain = i;
            continue;
        }
        if (byte == '_' && !escapeAt(text, i)) {
            ++i;
            continue;
        }
        at = put(at, text.substr(plain, i - plain));
        switch (byte) {
        case '&':
            at = put(at, "&amp;");
            break;
        case '<':
            at = put(at, "&lt;");
            break;
        case '>':
            at = put(at, "&gt;");
            break;
        case '_':
            at = put(at, "_x005F_");
            break;
        default:
            at = putEscape(at, byte);
        }
        plain = ++i;
    }
    return put(at, text.substr(plain));
}

bool needsSpaceKept(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    return !text.empty() && (isSpace(text.front()) || isSpace(text.back()));
}

char *putSheetNumber(char *at, double number) {
    char *const end = std::to_chars(at, at + kMostSheetNumberBytes, number).ptr;
    for (char *p = at; p != end; ++p) {
        if (*p == 'e') {
            *p = 'E';
            break;
        }
    }
    return end;
}

char *putSheetCents(char *at, std::int64_t cents) {
    // Below 10^15 cents the doubles are finer than a cent apart: the cents'
    // own decimals, without the zeros at their end, are then the shortest
    // that give back their double, and no others as short do.
    constexpr std::int64_t kFinerThanCents = 1'000'000'000'000'000;
    if (cents <= -kFinerThanCents || cents >= kFinerThanCents)
        return putSheetNumber(at, static_cast<double>(cents) / 100);
    if (cents == 0) {
        *at = '0';
        return at + 1;
    }
    if (cents < 0) {
        *at++ = '-';
        cents = -cents;
    }
    char digits[16];
    int count = 0; // digits of the cents, the last first
    for (auto rest = static_cast<std::uint64_t>(cents); rest > 0; rest /= 10)
        digits[count++] = static_cast<char>('0' + rest % 10);
    int zeros = 0; // at the end
    while (digits[zeros] == '0')
        ++zeros;
    const int significant = count - zeros;
    const int exponent = count - 3; // of the first digit, the cents being hundredths
    // As std::to_chars chooses: the exponent form where it is shorter.
    const int fixedLength =
        exponent >= 0 ? exponent + 1 + (zeros < 2 ? 3 - zeros : 0) : 1 - exponent + significant;
    const int exponentLength = significant + (significant > 1 ? 1 : 0) + 4;
    if (exponentLength < fixedLength) {
        *at++ = digits[count - 1];
        if (significant > 1) {
            *at++ = '.';
            for (int i = count - 2; i >= zeros; --i)
                *at++ = digits[i];
        }
        const int magnitude = exponent < 0 ? -exponent : exponent;
        *at++ = 'E';
        *at++ = exponent < 0 ? '-' : '+';
        *at++ = static_cast<char>('0' + magnitude / 10);
        *at++ = static_cast<char>('0' + magnitude % 10);
        return at;
    }
    if (exponent < 0) {
        *at++ = '0';
        *at++ = '.';
        for (int i = exponent + 1; i < 0; ++i)
            *at++ = '0';
        for (int i = count - 1; i >= zeros; --i)
            *at++ = digits[i];
        return at;
    }
    for (int i = count - 1; i >= 2; --i)
        *at++ = digits[i];
    if (zeros < 2) {
        *at++ = '.';
        for (int i = 1; i >= zeros; --i)
            *at++ = digits[i];
    }
    return at;
}

} // namespace tovanic::payroll
