/*
 * Inflates a zip entry on a second thread into a ring of blocks that the parser takes in order.
 * run() fills the slot at inflated_ and next() hands out the one at taken_, both modulo kBlocks;
 * mutex_ guards the counts, and freed_ and filled_ wake the side that waits. The parser must stop
 * at the empty block, for the thread ends after it.
 */
#include "payroll/input/workbook/part_inflater.h"

#include <sched.h>

namespace tovanic::payroll::workbook {

bool PartInflater::pays(zip_t *archive, zip_uint64_t index) {
    zip_stat_t status;
    if (zip_stat_index(archive, index, 0, &status) != 0 || !(status.valid & ZIP_STAT_SIZE) ||
        status.size <= kBlockBytes)
        return false;
    cpu_set_t cpus;
    return ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 1;
}

PartInflater::PartInflater(zip_file_t *file)
    : file_(file), bytes_(new char[kBlocks * kBlockBytes]), thread_([this] { run(); }) {}

PartInflater::~PartInflater() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    freed_.notify_one();
    thread_.join();
}

void PartInflater::run() {
    for (;;) {
        std::size_t slot;
        {
            std::unique_lock lock(mutex_);
            // The block the parser holds is not yet in given_, so it counts as used and is not
            // overwritten.
            freed_.wait(lock, [this] { return stopping_ || inflated_ - given_ < kBlocks; });
            if (stopping_)
                return;
            slot = inflated_ % kBlocks;
        }
        // The slot is neither the parser's nor waiting for it: filled unlocked.
        char *const block = bytes_.get() + slot * kBlockBytes;
        std::size_t size = 0;
        zip_int64_t got = 1;
        while (size < kBlockBytes && (got = zip_fread(file_, block + size, kBlockBytes - size)) > 0)
            size += static_cast<std::size_t>(got);
        {
            const std::lock_guard lock(mutex_);
            if (got < 0 && size == 0) {
                failed_ = true;
            } else {
                sizes_[slot] = size;
                ++inflated_;
                // A failure after some bytes is told with the next block.
                ended_ = size == 0;
            }
        }
        filled_.notify_one();
        // Read without the lock, as no other thread writes these two.
        if (ended_ || failed_)
            return;
    }
}

bool PartInflater::next(std::string_view &block) {
    std::unique_lock lock(mutex_);
    // Gives back the block of the call before, whose view ends here.
    given_ = taken_;
    freed_.notify_one();
    filled_.wait(lock, [this] { return inflated_ > taken_ || failed_; });
    // Blocks inflated before a failure are handed out first.
    if (inflated_ == taken_)
        return false;
    const std::size_t slot = taken_++ % kBlocks;
    block = std::string_view(bytes_.get() + slot * kBlockBytes, sizes_[slot]);
    return true;
}

} // namespace tovanic::payroll::workbook
