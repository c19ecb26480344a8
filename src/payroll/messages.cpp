/*
 * Builds the texts that tell a user what is wrong with the input. shown makes a piece of a cell
 * fit one line of a message, and csvErrorText puts it into the sentence for each kind of CsvError.
 * dataError sets the input's name and line before a text and returns the error without throwing
 * it.
 */
#include "payroll/messages.h"

#include <cstdio>

namespace tovanic::payroll {

namespace {

constexpr std::size_t kShownCodePoints = 60; // of a cell in a message

} // namespace

DataError dataError(std::string_view inputName, long line, std::string_view what) {
    std::string message(inputName);
    message += ':';
    message += std::to_string(line);
    message += ": ";
    message += what;
    return DataError{std::move(message)};
}

std::string shown(std::string_view cell) {
    std::string text = "\"";
    std::size_t codePoints = 0;
    for (const char byte : cell) {
        const auto c = static_cast<unsigned char>(byte);
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the cut
        // comes before the 61st character and never inside one: C3 A9 counts once.
        if ((c & 0xC0) != 0x80 && ++codePoints > kShownCodePoints) {
            text += "...";
            break;
        }
        if (c == '\n') {
            text += "\\n";
        } else if (c == '\r') {
            text += "\\r";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            // Four characters and the closing null fit: 0x1B becomes \x1B.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            text += escape;
        } else {
            text += byte;
        }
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
    // Leaves the switch, as its message needs the byte formatted first: 0xE9, say.
    case CsvError::NotUtf8:
        break;
    }
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", error.byte);
    return text + "not UTF-8 text (byte " + byte + "); name the file's encoding with --encoding";
}

} // namespace tovanic::payroll
