#include "payroll/input/csv_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tovanic::payroll {

CsvReader::CsvReader(int fd)
    : ownSource_(std::make_unique<FileSource>(fd)), source_(ownSource_.get()),
      blockBytes_(kBlockBytes), block_(new char[blockBytes_]) {}

CsvReader::CsvReader(ByteSource &source, std::size_t blockBytes)
    : source_(&source), blockBytes_(std::max<std::size_t>(blockBytes, 4)),
      block_(new char[blockBytes_]) {}

bool CsvReader::fill() {
    if (atEnd_)
        return false;
    const std::size_t got = source_->read(block_.get(), blockBytes_);
    pos_ = copied_ = recordBegin_ = 0;
    end_ = got;
    quoteKnown_ = false;
    if (got == 0)
        atEnd_ = true;
    return got > 0;
}

// Skips a byte-order mark at the very start, which may arrive split over
// short reads from a pipe. False when the input holds nothing else.
bool CsvReader::skipMark() {
    static constexpr char kMark[] = "\xEF\xBB\xBF";
    while (end_ < 3 && !atEnd_) {
        const std::size_t got = source_->read(block_.get() + end_, blockBytes_ - end_);
        if (got == 0)
            atEnd_ = true;
        end_ += got;
    }
    if (end_ >= 3 && std::memcmp(block_.get(), kMark, 3) == 0)
        pos_ = copied_ = recordBegin_ = 3;
    return pos_ < end_ || fill();
}

std::size_t CsvReader::quoteFrom(std::size_t pos) {
    if (!quoteKnown_ || nextQuote_ < pos) {
        const void *quote = std::memchr(block_.get() + pos, '"', end_ - pos);
        nextQuote_ = quote
                         ? static_cast<std::size_t>(static_cast<const char *>(quote) - block_.get())
                         : end_;
        quoteKnown_ = true;
    }
    return nextQuote_;
}

void CsvReader::append(SourceRows &into, std::size_t until) {
    into.bytes.append(block_.get() + copied_, until - copied_);
    copied_ = until;
}

// The open record is done at pos_: handed over, or left out if it is an
// empty line after the first record (lineEnd: it ends in a line feed).
// False when it is the last record.
bool CsvReader::endRecord(SourceRows &into, bool lineEnd) {
    const std::size_t length = recordBytes_ + (pos_ - recordBegin_);
    const bool empty =
        lineEnd &&
        (length == 1 ||
         (length == 2 && (recordBytes_ == 0 ? block_[recordBegin_] : into.bytes.back()) == '\r'));
    if (empty && (firstHanded_ || searchingHeader_)) {
        // Its bytes leave into.bytes, where the "\r" of a CRLF may be already.
        append(into, recordBytes_ == 0 ? recordBegin_ : copied_);
        into.bytes.resize(into.bytes.size() - recordBytes_);
        copied_ = pos_;
        // Above the header, as between a title and the header, an empty
        // line is only left out.
        if (emptyLine_ == 0 && !searchingHeader_)
            emptyLine_ = line_;
        return true;
    }
    firstHanded_ = true;
    append(into, pos_);
    const std::size_t begin = into.bytes.size() - length;
    bool last = false;
    if (length > kMaxRecordBytes) {
        into.bytes.resize(begin + kMaxRecordBytes);
        into.lastCut = true;
        last = true;
    }
    if (emptyLine_ != 0) {
        into.emptyLineBefore = emptyLine_;
        last = true;
    }
    into.records.push_back({into.bytes.size(), line_});
    return !last;
}

// Looks for the mark on the first call. False when the input holds nothing.
bool CsvReader::start() {
    if (started_)
        return true;
    started_ = true;
    if (skipMark())
        return true;
    finished_ = true;
    return false;
}

// The block is read to its end: the open record's bytes are kept and the
// next block is read. False when nothing more is to come, the last record
// handed over.
bool CsvReader::nextBlock(SourceRows &into) {
    append(into, end_);
    recordBytes_ += end_ - recordBegin_;
    if (recordBytes_ > kMaxRecordBytes) {
        pos_ = recordBegin_ = end_; // as a record ending here
        endRecord(into, false);
        return false;
    }
    if (fill())
        return true;
    // An old editor's end of text, Ctrl-Z, is no character of the last record.
    if (recordBytes_ > 0 && into.bytes.back() == '\x1A') {
        into.bytes.pop_back();
        --recordBytes_;
    }
    // The last record may have no line end.
    if (recordBytes_ > 0)
        endRecord(into, false);
    return false;
}

// Moves pos_ on in the block, up to the next quote or just past the next
// line feed outside quotes, whichever comes first. True at such a line end.
// Inline: it runs once a record or more.
inline bool CsvReader::passToLineEnd() {
    const char *const block = block_.get();
    const std::size_t quote = quoteFrom(pos_);
    if (inQuotes_) {
        nextLine_ += std::count(block + pos_, block + quote, '\n');
        if (quote == end_) {
            pos_ = end_;
        } else {
            pos_ = quote + 1;
            inQuotes_ = false;
        }
        return false;
    }
    const void *found = std::memchr(block + pos_, '\n', std::min(quote, end_) - pos_);
    if (!found) {
        pos_ = quote;
        if (quote < end_) {
            ++pos_;
            inQuotes_ = true;
        }
        return false;
    }
    pos_ = static_cast<std::size_t>(static_cast<const char *>(found) - block) + 1;
    ++nextLine_;
    return true;
}

bool CsvReader::read(SourceRows &into, std::size_t mostRecords, std::size_t mostBytes) {
    if (finished_ || !start())
        return false;
    const std::size_t firstRecord = into.size();
    for (;;) {
        if (pos_ == end_) {
            if (!nextBlock(into)) {
                finished_ = true;
                return false;
            }
            continue;
        }
        if (!passToLineEnd())
            continue;
        if (!endRecord(into, true)) {
            finished_ = true;
            return false;
        }
        // The next record starts here.
        line_ = nextLine_;
        recordBegin_ = pos_;
        recordBytes_ = 0;
        if (into.size() - firstRecord >= mostRecords ||
            into.bytes.size() + (pos_ - copied_) >= mostBytes) {
            append(into, pos_);
            return true;
        }
    }
}

} // namespace tovanic::payroll
