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
        const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(text_).substr(begin, ends_[index] - begin);
    }
    // The physical line (1 first) the record starts on.
    long line() const { return recordLine_; }
    // The record was an empty line: one empty field, not quoted.
    bool isEmptyLine() const { return ends_.size() == 1 && text_.empty() && !quoted_; }

  private:
    bool fill();
    void endField();
    [[noreturn]] void fail(CsvError::Kind kind, unsigned char byte = 0) const;
    void checkLength() const;

    int fd_;
    std::unique_ptr<char[]> block_;
    std::size_t pos_ = 0, end_ = 0;
    bool atEnd_ = false;
    bool started_ = false;
    long nextLine_ = 1;

    std::string text_;              // the fields of the record, one after the other
    std::vector<std::size_t> ends_; // where each field ends in text_
    long recordLine_ = 0;
    bool quoted_ = false; // some field of the record was quoted
};

} // namespace tovanic::payroll
