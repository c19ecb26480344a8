/*
 * Splits a byte stream into CSV records with a state machine that next() runs over blocks supplied
 * by fill(). The unquoted bytes of a record gather in text_, with a comma between fields, while
 * ends_ marks where each field stops. The state and the gathered text outlast a block, so a field,
 * a quote pair or a CRLF may straddle two reads. When a record ends, endRecord() checks its
 * encoding before next() returns true; trouble leaves through fail() as a CsvError.
 */
#include "payroll/csv_reader.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tovanic::payroll {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// Bytes that end a run of plain text in a field that is not quoted.
const std::array<bool, 256> kStopsPlainRun = [] {
    std::array<bool, 256> stops{};
    for (unsigned char c : {',', '"', '\n', '\r'})
        stops[c] = true;
    return stops;
}();

// The offset of the first byte that is not UTF-8 in text, or npos. Overlong
// forms, surrogates and code points beyond U+10FFFF are not UTF-8.
std::size_t firstInvalidUtf8(std::string_view text) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Eight ASCII bytes at a time: most of a payroll is ASCII.
        if (i + 8 <= size) {
            // The copy avoids an unaligned read. The mask tests the top bit of all eight bytes, so
            // one byte beyond ASCII sends the word to the slower path below.
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        // Only the second byte's range depends on the lead: E0 80 would be overlong, ED A0 would
        // begin the surrogate U+D800, and F4 90 would begin U+110000.
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F;
        } else {
            // A stray continuation byte, C0 or C1 (which could only begin overlong forms), or a
            // lead above F4.
            return i;
        }
        if (i + length > size)
            return i;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return i;
        for (std::size_t k = 2; k < length; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF)
                return i;
        i += length;
    }
    return std::string_view::npos;
}

} // namespace

CsvReader::CsvReader(int fd) : fd_(fd), block_(new char[kBlockBytes]) {}

// Overwrites the block, so it may be called only once pos_ has reached end_. After a read of 0
// bytes the end is remembered and the descriptor is not read again.
bool CsvReader::fill() {
    if (atEnd_)
        return false;
    for (;;) {
        const ssize_t got = ::read(fd_, block_.get(), kBlockBytes);
        if (got > 0) {
            pos_ = 0;
            end_ = static_cast<std::size_t>(got);
            return true;
        }
        if (got == 0) {
            atEnd_ = true;
            pos_ = end_ = 0;
            return false;
        }
        if (errno != EINTR)
            throw ReadError{errno};
    }
}

// The field in trouble has no entry in ends_ yet, so ends_.size() is its index and fieldBegin()
// finds its start.
void CsvReader::fail(CsvError::Kind kind, unsigned char byte) const {
    throw CsvError{kind, recordLine_, ends_.size(), text_.substr(fieldBegin(ends_.size())), byte};
}

void CsvReader::checkLength() const {
    if (text_.size() > kMaxRecordBytes)
        fail(CsvError::RecordTooLong);
}

// Marks the end before next() appends the comma: "a,bc" gives ends_ 1 and 4, and field 1 begins at
// 1 + 1 = 2.
void CsvReader::endField() {
    ends_.push_back(text_.size());
}

// Checked per field, as a sequence must not run from one field into the next;
// most records are ASCII and need one look.
void CsvReader::endRecord() {
    endField();
    // One pass over the joined text is enough when it succeeds: a comma is ASCII and cannot
    // complete a sequence, so every field is valid too.
    if (firstInvalidUtf8(text_) == std::string_view::npos)
        return;
    for (std::size_t field = 0; field < ends_.size(); ++field) {
        const std::size_t begin = fieldBegin(field);
        const std::size_t bad =
            firstInvalidUtf8(std::string_view(text_).substr(begin, ends_[field] - begin));
        if (bad != std::string_view::npos) {
            // Drops the ends from this field on, so that fail() reports this field rather than one
            // past the last.
            ends_.resize(field);
            fail(CsvError::NotUtf8, static_cast<unsigned char>(text_[begin + bad]));
        }
    }
}

bool CsvReader::next() {
    // Views handed out by field() and joinedFields() point into text_, so they hold only until
    // this call.
    text_.clear();
    ends_.clear();
    quoted_ = false;
    recordLine_ = nextLine_;
    if (pos_ == end_ && !fill())
        return false;
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted, CarriageReturn };
    State state = State::FieldStart;
    if (!started_) {
        started_ = true;
        // The mark may arrive split over short reads from a pipe.
        static constexpr char kMark[] = "\xEF\xBB\xBF";
        std::size_t matched = 0;
        while (matched < 3 && (pos_ < end_ || fill()) && block_[pos_] == kMark[matched]) {
            ++pos_;
            ++matched;
        }
        if (matched == 3 && pos_ == end_ && !fill())
            return false; // nothing but the mark
        if (matched > 0 && matched < 3) {
            // fill() may already have overwritten the matched bytes, so they are restored from
            // kMark.
            text_.assign(kMark, matched); // the start of a field, not a mark
            state = State::Unquoted;
        }
    }

    for (;;) {
        if (pos_ == end_ && !fill()) {
            // Input may end without a line break. After "a," the state is FieldStart, and
            // endRecord() adds the empty second field.
            switch (state) {
            case State::Quoted:
                fail(CsvError::UnclosedQuote);
            case State::CarriageReturn:
                fail(CsvError::BareCarriageReturn);
            default:
                endRecord();
                return true;
            }
        }
        const char *block = block_.get();
        if (state == State::Unquoted || state == State::FieldStart) {
            // The run of plain bytes up to the next one that means something.
            std::size_t stop = pos_;
            while (stop < end_ && !kStopsPlainRun[static_cast<unsigned char>(block[stop])])
                ++stop;
            if (stop > pos_) {
                text_.append(block + pos_, stop - pos_);
                pos_ = stop;
                // Leaving FieldStart is what makes a later quote in this field an error instead of
                // an opening quote.
                state = State::Unquoted;
                checkLength();
                continue;
            }
        } else if (state == State::Quoted) {
            std::size_t stop = pos_;
            while (stop < end_ && block[stop] != '"') {
                if (block[stop] == '\n')
                    ++nextLine_;
                ++stop;
            }
            text_.append(block + pos_, stop - pos_);
            pos_ = stop;
            checkLength();
            // The block ran out before a quote was found; the state stays Quoted and the run goes
            // on in the next block.
            if (pos_ == end_)
                continue;
        }

        const char c = block[pos_++];
        switch (state) {
        case State::FieldStart:
        case State::Unquoted:
            if (c == ',') {
                endField();
                text_.push_back(',');
                state = State::FieldStart;
            } else if (c == '\n') {
                ++nextLine_;
                endRecord();
                return true;
            } else if (c == '\r') {
                // The carriage return is kept out of text_, as it is accepted only as the first
                // half of CRLF.
                state = State::CarriageReturn;
            } else if (c == '"') {
                if (state == State::Unquoted)
                    fail(CsvError::QuoteInUnquotedField);
                // Lets isEmptyLine() tell a record of just "" from an empty line.
                quoted_ = true;
                state = State::Quoted;
            }
            break;
        case State::Quoted: // c is the quote that stopped the run
            state = State::QuoteInQuoted;
            break;
        // The byte after a quote decides its meaning: in "a""b" the second quote makes the pair
        // one literal quote and returns to Quoted, giving a"b.
        case State::QuoteInQuoted:
            if (c == '"') {
                text_.push_back('"');
                state = State::Quoted;
            } else if (c == ',') {
                endField();
                text_.push_back(',');
                state = State::FieldStart;
            } else if (c == '\n') {
                ++nextLine_;
                endRecord();
                return true;
            } else if (c == '\r') {
                state = State::CarriageReturn;
            } else {
                fail(CsvError::TextAfterClosingQuote);
            }
            break;
        case State::CarriageReturn:
            if (c != '\n')
                fail(CsvError::BareCarriageReturn);
            ++nextLine_;
            endRecord();
            return true;
        }
    }
}

} // namespace tovanic::payroll
