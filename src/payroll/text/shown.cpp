/*
 * Trims names and quotes text for messages, walking it one character at a time with codePointAt
 * and using isUnseen to find characters that would not be visible. trimmedName drops such
 * characters at the ends, while shown writes them as escapes wherever they stand.
 */
#include "payroll/text/shown.h"

#include "payroll/text/utf8.h"

#include <cstdio>

namespace tovanic::payroll {

bool isUnseen(char32_t point) {
    return (point >= 0x80 && point <= 0xA0) || point == 0xAD || point == 0x1680 ||
           (point >= 0x2000 && point <= 0x200F) || (point >= 0x2028 && point <= 0x202F) ||
           (point >= 0x205F && point <= 0x2064) || point == 0x3000 || point == 0xFEFF;
}

// Returns a view into the caller's bytes, which must outlive it; text of blanks alone comes back
// empty.
std::string_view trimmedName(std::string_view text) {
    const auto unseenOrBlank = [](CodePoint at) {
        return at.point == ' ' || at.point == '\t' ||
               (!at.stray && at.length > 1 && isUnseen(at.point));
    };
    for (;;) {
        if (text.empty())
            return text;
        const CodePoint first = codePointAt(text, 0);
        if (!unseenOrBlank(first))
            break;
        text.remove_prefix(first.length);
    }
    for (;;) {
        // The last character starts at the last byte that is no continuation.
        std::size_t last = text.size() - 1;
        while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80)
            --last;
        const CodePoint at = codePointAt(text, last);
        // Decoding from that byte must end exactly at the end of the text; otherwise the tail is
        // no single character and stays.
        if (last + at.length != text.size() || !unseenOrBlank(at))
            return text;
        text.remove_suffix(at.length);
        if (text.empty())
            return text;
    }
}

std::string shown(std::string_view text) {
    std::string out = "\"";
    std::size_t codePoints = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const CodePoint at = codePointAt(text, i);
        // Counted before it is written, so the dots appear only when there is a character beyond
        // kShownCodePoints.
        if (++codePoints > kShownCodePoints) {
            out += "...";
            break;
        }
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F || at.stray) {
            // A byte that starts no whole UTF-8 sequence is shown as an
            // escape, so that the message stays one line of text.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        } else if (at.length > 1 && isUnseen(at.point)) {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(at.point));
            out += escape;
        } else {
            out.append(text.substr(i, at.length));
        }
        i += at.length;
    }
    return out + "\"";
}

} // namespace tovanic::payroll
