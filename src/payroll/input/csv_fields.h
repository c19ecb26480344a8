#pragma once

#include "payroll/input/source_rows.h"
#include "payroll/text/utf8.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovanic::payroll {

// A record that cannot be taken: the line it starts on, the field (0 first)
// the trouble is in, and what the trouble is.
struct CsvError {
    enum Kind {
        UnclosedQuote,
        QuoteInUnquotedField,
        TextAfterClosingQuote,
        BareCarriageReturn,
        RecordTooLong,
        NotUtf8
    };
    Kind kind;
    long line;
    std::size_t field;
    std::string text;   // the field as far as it was read
    unsigned char byte; // NotUtf8: the first byte that is not UTF-8
};

// The separators a record's fields may be split by: , ; tab |.
bool isSeparator(char c);

// What is wrong with a record that CsvFields cannot take, the column named as
// columnName names it: "COLUMN: ...".
std::string csvErrorText(const CsvError &error, std::string_view columnName);

// The fields of one RFC 4180 record, parsed from the bytes the reader found
// for it: fields separated by commas (or the separator set), quoted with double quotes (a quote
// inside doubled), the record ending in LF or CRLF, or in nothing at the end
// of the input. Every field must be UTF-8, and the fields joined by commas
// must not pass kMaxRecordBytes. A record without quotes is not copied: its
// fields point into the bytes given, which must outlive them.
class CsvFields {
  public:
    // A record longer than this is refused rather than held.
    static constexpr std::size_t kMaxRecordBytes = payroll::kMaxRecordBytes;

    CsvFields() { setSeparator(','); }

    // Parses the bytes of the record that starts on `line`. `cut`: they are
    // only the start of a record the reader would not hold whole. Throws
    // CsvError.
    void parse(std::string_view bytes, long line, bool cut = false) {
        line_ = line;
        quoted_ = false;
        if (cut || !parsePlain(bytes))
            parseQuoted(bytes, cut);
    }
    // The fields are separated by `separator` (isSeparator), no longer by
    // commas.
    void setSeparator(char separator);
    char separator() const { return separator_; }

    std::size_t fieldCount() const { return count_; }
    std::string_view field(std::size_t index) const { return fields_[index]; }
    // The fields joined by the separator: the record as CSV whenever no
    // field was quoted, for a field that needs no quotes holds no separator.
    std::string_view joinedFields() const { return joined_; }
    bool anyFieldQuoted() const { return quoted_; }
    long line() const { return line_; }

  private:
    bool parsePlain(std::string_view bytes);
    inline std::string_view *roomFor(std::size_t count, std::size_t more);
    [[gnu::noinline]] void grow(std::size_t size);
    void checkUtf8();
    // The states of parseQuoted between two bytes.
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted, CarriageReturn };
    void parseQuoted(std::string_view bytes, bool cut);
    const char *takeRun(State &state, const char *p, const char *end);
    bool takeByte(State &state, char c);
    void endInput(State state, bool cut);
    void endField();
    void endRecord();
    [[noreturn]] void fail(CsvError::Kind kind, std::string_view text,
                           unsigned char byte = 0) const;
    [[noreturn]] void failHere(CsvError::Kind kind) const;
    void checkLength() const;

    // The fields are the first count_: the vector is not cut back between
    // records.
    std::vector<std::string_view> fields_;
    std::size_t count_ = 0;
    std::string_view joined_;
    bool quoted_ = false;
    long line_ = 0;
    char separator_ = ',';
    const bool *stops_; // the bytes that end a plain run, for the separator

    // A record with quotes or carriage returns, decoded: the fields with a
    // separator after each but the last, and where each field ends.
    std::string text_;
    std::vector<std::size_t> ends_;
};

} // namespace tovanic::payroll
