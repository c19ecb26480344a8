#include "payroll/text/messages.h"

#include <cstdio>

namespace tovanic::payroll {

namespace {

constexpr std::size_t kShownCodePoints = 60; // of a cell in a message

// Characters a terminal shows as nothing or as a blank that is no space:
// the controls after DEL, the spaces of other widths, the marks of no width.
bool unseen(char32_t point) {
    return (point >= 0x80 && point <= 0xA0) || point == 0xAD || point == 0x1680 ||
           (point >= 0x2000 && point <= 0x200F) || (point >= 0x2028 && point <= 0x202F) ||
           (point >= 0x205F && point <= 0x2064) || point == 0x3000 || point == 0xFEFF;
}

} // namespace

DataError dataError(std::string_view inputName, long line, std::string_view what) {
    return dataError(inputName, std::to_string(line), what);
}

DataError dataError(std::string_view inputName, std::string_view place, std::string_view what) {
    std::string message(inputName);
    message += ':';
    message += place;
    message += ": ";
    message += what;
    return DataError{std::move(message)};
}

std::string shown(std::string_view cell) {
    std::string text = "\"";
    std::size_t codePoints = 0;
    for (std::size_t i = 0; i < cell.size();) {
        const auto c = static_cast<unsigned char>(cell[i]);
        // The character at i, decoded (the cell is UTF-8).
        std::size_t length = 1;
        char32_t point = c;
        if (c >= 0xF0) {
            length = 4;
            point = c & 0x07;
        } else if (c >= 0xE0) {
            length = 3;
            point = c & 0x0F;
        } else if (c >= 0xC0) {
            length = 2;
            point = c & 0x1F;
        }
        if (i + length > cell.size())
            length = 1;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(cell[i + k]);
            if ((next & 0xC0) != 0x80) {
                length = 1; // no sequence: the byte stands alone
                break;
            }
            point = (point << 6) | (next & 0x3F);
        }
        // A byte that starts no whole UTF-8 sequence is shown as an escape,
        // so that the message stays one line of text.
        const bool stray = c >= 0x80 && length == 1;
        if (++codePoints > kShownCodePoints) {
            text += "...";
            break;
        }
        if (c == '\n') {
            text += "\\n";
        } else if (c == '\r') {
            text += "\\r";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c < 0x20 || c == 0x7F || stray) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            text += escape;
        } else if (length > 1 && unseen(point)) {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(point));
            text += escape;
        } else {
            text.append(cell.substr(i, length));
        }
        i += length;
    }
    return text + "\"";
}

std::string csvErrorText(const CsvError &error, std::string_view columnName) {
    std::string text(columnName);
    text += ": ";
    switch (error.kind) {
    case CsvError::UnclosedQuote:
        return text + "a quoted field has no closing quote before the end of the input";
    case CsvError::QuoteInUnquotedField:
        return text + "a quote inside a field that is not quoted, after " + shown(error.text) +
               " (quote the field and double the quote)";
    case CsvError::TextAfterClosingQuote:
        return text + shown(error.text) + " is followed by text after its closing quote";
    case CsvError::BareCarriageReturn:
        return text + "a carriage return that is not followed by a line feed";
    case CsvError::RecordTooLong:
        return text + "a record longer than 1 MiB (a quote left open?)";
    case CsvError::NotUtf8:
        break;
    }
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", error.byte);
    return text + "not UTF-8 text (byte " + byte + "); name the file's encoding with --encoding";
}

} // namespace tovanic::payroll
