/*
 * Turns the raw text of workbook cells into strings and numbers. A StringItem is fed by start,
 * text and end as the XML elements come, then decoded resolves the escapes in what it gathered,
 * and clear readies it for the next item. numberOf works alone, on a number cell's value.
 */
#include "payroll/input/workbook/cell_texts.h"

#include "payroll/text/ascii.h"
#include "payroll/text/utf8.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace tovanic::payroll::workbook {

// An escape takes 7 bytes: _x0041_ gives 0x41. A place too near the end, or past it, gives -1, so
// decodeEscapes can look for a second half without checking the length.
long escapeAt(std::string_view text, std::size_t at) {
    if (at + 7 > text.size() || text[at] != '_' || (text[at + 1] != 'x' && text[at + 1] != 'X') ||
        text[at + 6] != '_')
        return -1;
    unsigned value = 0;
    const char *digits = text.data() + at + 2;
    const auto [end, error] = std::from_chars(digits, digits + 4, value, 16);
    // from_chars stops at the first character that is no hex digit, so _x41zz_ parses as 0x41 but
    // ends early and is refused.
    return error == std::errc() && end == digits + 4 ? static_cast<long>(value) : -1;
}

void decodeEscapes(std::string &text) {
    if (text.find('_') == std::string::npos)
        return;
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const long unit = escapeAt(text, i);
        if (unit < 0) {
            decoded += text[i++];
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const long low = escapeAt(text, i + 7);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // _xD83D__xDE00_ gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, one character
                // from 14 bytes.
                appendUtf8(decoded, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                        (static_cast<char32_t>(low) - 0xDC00));
                i += 14;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            decoded += text[i++]; // half a pair is no character: kept as written
            continue;
        }
        appendUtf8(decoded, static_cast<char32_t>(unit));
        i += 7;
    }
    text = std::move(decoded);
}

bool numberOf(std::string_view value, double &number) {
    value = trimmed(value, kXmlSpace);
    if (!value.empty() && value.front() == '+')
        value.remove_prefix(1);
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // from_chars also reads "inf" and "nan"; subtracted from themselves these give NaN, not 0, and
    // so are refused.
    return error == std::errc() && end == value.data() + value.size() && number - number == 0;
}

void StringItem::start(Element element) {
    if (element == Element::RPh)
        ++phoneticDepth_;
    else if (element == Element::T && phoneticDepth_ == 0)
        inText_ = true;
}

void StringItem::end(Element element) {
    if (element == Element::RPh && phoneticDepth_ > 0)
        --phoneticDepth_;
    else if (element == Element::T)
        inText_ = false;
}

bool StringItem::text(std::string_view data, std::size_t most) {
    if (!inText_)
        return true;
    if (text_.size() + data.size() > most) {
        // Keeps the part that still fits; the min stops the subtraction from wrapping when the
        // text is already longer than `most`.
        text_.append(data.substr(0, most - std::min(most, text_.size())));
        return false;
    }
    text_ += data;
    return true;
}

std::string_view StringItem::decoded() {
    // Decoding twice would change the text: _x005F_x0041_ becomes _x0041_, which a second pass
    // would turn into A.
    if (!decoded_)
        decodeEscapes(text_);
    decoded_ = true;
    return text_;
}

void StringItem::clear() {
    text_.clear();
    phoneticDepth_ = 0;
    inText_ = false;
    decoded_ = false;
}

} // namespace tovanic::payroll::workbook
