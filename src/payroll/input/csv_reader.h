#pragma once

#include "payroll/input/byte_source.h"
#include "payroll/input/source_rows.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace tovanic::payroll {

// Finds where the records of RFC 4180 CSV input end, in big blocks, and hands
// over their bytes whole, without parsing their fields: a record ends at a
// line feed outside quotes. A byte-order mark at the very start is skipped.
// Empty lines after the first record are left out; a record after them is
// the last one handed over. A record longer than kMaxRecordBytes is handed
// over cut short, the last one too. Memory stays that of one block.
class CsvReader : public RecordSource {
  public:
    // At least the bytes of any record whose fields CsvFields takes.
    static constexpr std::size_t kMaxRecordBytes = 3 * (std::size_t{1} << 20) + 8;
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

    // Reads the file descriptor.
    explicit CsvReader(int fd);
    // Reads the source, which must outlive the reader, `blockBytes` at a time.
    explicit CsvReader(ByteSource &source, std::size_t blockBytes = kBlockBytes);
    CsvReader(const CsvReader &) = delete;
    CsvReader &operator=(const CsvReader &) = delete;

    // Appends whole records to `into` until it holds `mostRecords` of them
    // or at least `mostBytes` bytes, or the input ends. False when nothing
    // more is to come. Throws ReadError; the records read before stay in
    // `into`.
    bool read(SourceRows &into, std::size_t mostRecords, std::size_t mostBytes) override;
    // Empty lines above the header are left out, as those at the end.
    void beginHeaderSearch() override { searchingHeader_ = true; }
    void headerFound(long, std::size_t) override { searchingHeader_ = false; }

  private:
    bool fill();
    bool skipMark();
    std::size_t quoteFrom(std::size_t pos);
    void append(SourceRows &into, std::size_t until);
    bool endRecord(SourceRows &into, bool lineEnd);
    bool start();
    bool nextBlock(SourceRows &into);
    bool passToLineEnd();

    std::unique_ptr<ByteSource> ownSource_;
    ByteSource *source_;
    std::size_t blockBytes_;
    std::unique_ptr<char[]> block_;
    std::size_t pos_ = 0, end_ = 0;
    std::size_t copied_ = 0;       // of the block, handed over or left out up to here
    std::size_t nextQuote_ = 0;    // of the block, the next quote at or after pos_, or end_
    bool quoteKnown_ = false;      // nextQuote_ is looked for in this block
    bool atEnd_ = false;           // the source has given all
    bool finished_ = false;        // nothing more is handed over
    bool started_ = false;         // the mark is looked for
    bool firstHanded_ = false;     // the first record is handed over
    bool searchingHeader_ = false; // the header is not yet found
    bool inQuotes_ = false;
    std::size_t recordBegin_ = 0; // of the block, where the record open starts (0: before it)
    std::size_t recordBytes_ = 0; // of the record open, in the blocks before this one
    long line_ = 1;               // where the record open starts
    long nextLine_ = 1;           // where the next record starts
    long emptyLine_ = 0;          // the first of the empty lines since the last record
};

} // namespace tovanic::payroll
