#include "payroll/text/shown.h"

#include "payroll/text/utf8.h"

#include <cstdio>

namespace tovanic::payroll {

namespace {

// Characters a terminal shows as nothing or as a blank that is no space:
// the controls after DEL, the spaces of other widths, the marks of no width.
bool unseen(char32_t point) {
    return (point >= 0x80 && point <= 0xA0) || point == 0xAD || point == 0x1680 ||
           (point >= 0x2000 && point <= 0x200F) || (point >= 0x2028 && point <= 0x202F) ||
           (point >= 0x205F && point <= 0x2064) || point == 0x3000 || point == 0xFEFF;
}

} // namespace

std::string shown(std::string_view text) {
    std::string out = "\"";
    std::size_t codePoints = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const CodePoint at = codePointAt(text, i);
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
        } else if (at.length > 1 && unseen(at.point)) {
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
