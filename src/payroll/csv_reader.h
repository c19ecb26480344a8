#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovanic::payroll {

// A record the reader cannot take: where it starts, the field (0 first) the
// trouble is in, and what the trouble is.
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

// The input could not be read (errno in error).
struct ReadError {
    int error;
};

// Reads RFC 4180 records from a file descriptor, one at a time, in big
// blocks: fields separated by commas, quoted with double quotes (a quote
// inside doubled), records ending in LF or CRLF, the last one also at the end
// of the input. A byte-order mark at the very start is skipped. Every field
// must be UTF-8. Memory stays that of one block and the longest record.
class CsvReader {
  public:
    // A record longer than this is refused rather than held.
    static constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;

    explicit CsvReader(int fd);

    // Reads the next record; false at the end of the input. Throws CsvError
    // or ReadError.
    bool next();

    std::size_t fieldCount() const { return ends_.size(); }
    std::string_view field(std::size_t index) const {
        const std::size_t begin = fieldBegin(index);
        return std::string_view(text_).substr(begin, ends_[index] - begin);
    }
    // The fields joined by commas: the record as CSV whenever no field was
    // quoted, for a field that needs no quotes holds no comma.
    std::string_view joinedFields() const { return text_; }
    bool anyFieldQuoted() const { return quoted_; }
    // The physical line (1 first) the record starts on.
    long line() const { return recordLine_; }
    // The record was an empty line: one empty field, not quoted.
    bool isEmptyLine() const { return ends_.size() == 1 && text_.empty() && !quoted_; }

  private:
    bool fill();
    void endField();
    void endRecord();
    [[noreturn]] void fail(CsvError::Kind kind, unsigned char byte = 0) const;
    void checkLength() const;
    std::size_t fieldBegin(std::size_t index) const {
        return index == 0 ? 0 : ends_[index - 1] + 1;
    }

    int fd_;
    std::unique_ptr<char[]> block_;
    std::size_t pos_ = 0, end_ = 0;
    bool atEnd_ = false;
    bool started_ = false;
    long nextLine_ = 1;

    std::string text_;              // the fields of the record, a comma after each but the last
    std::vector<std::size_t> ends_; // where each field ends in text_
    long recordLine_ = 0;
    bool quoted_ = false; // some field of the record was quoted
};

} // namespace tovanic::payroll
