#pragma once

#include <zip.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace tovanic::payroll::workbook {

// A part inflated on a thread of its own a few blocks ahead of its parser,
// so that inflating and parsing a large sheet take two CPUs, not one after
// the other on one. Memory is the blocks, whatever the part's size.
class PartInflater {
  public:
    static constexpr std::size_t kBlockBytes = std::size_t{256} << 10;
    static constexpr std::size_t kBlocks = 4;

    // Whether the entry is worth a thread: it is more than a block, and the
    // process may run on more than one CPU.
    static bool pays(zip_t *archive, zip_uint64_t index);

    // Reads `file`, which stays the caller's and is not read by it while
    // the inflater lives.
    explicit PartInflater(zip_file_t *file);
    ~PartInflater();
    PartInflater(const PartInflater &) = delete;
    PartInflater &operator=(const PartInflater &) = delete;

    // The next block of the part, empty at its end, valid until the next
    // call. False when the file could not be read on: its error is then the
    // file's, every block before it having been given.
    bool next(std::string_view &block);

  private:
    void run();

    zip_file_t *file_;
    std::unique_ptr<char[]> bytes_; // kBlocks blocks
    std::size_t sizes_[kBlocks] = {};
    std::mutex mutex_;
    std::condition_variable filled_, freed_;
    // Counts of blocks, which go round the kBlocks: inflated, and given back
    // by the parser (the one it holds is neither).
    std::size_t inflated_ = 0, taken_ = 0, given_ = 0;
    bool ended_ = false, failed_ = false, stopping_ = false;
    std::thread thread_;
};

} // namespace tovanic::payroll::workbook
