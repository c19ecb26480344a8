#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace tovanic::payroll {

// The numbers of a sheet's rows, handed from batch to batch in the order the
// batches were read while the workers plan them in any order: a batch learns
// the number of its first row once every batch before it has said how many
// rows it keeps. Each batch's worker waits at most for the planning of the
// batches taken before it, which are all being planned.
class RowNumbers {
  public:
    explicit RowNumbers(std::size_t first) : next_(first) {}

    // Once for each batch, numbered 0 first in the order read, whatever
    // comes of its rows (0 of them when its planning fails): the number of
    // its first row, once the batches before it have theirs.
    std::size_t take(std::size_t batch, std::size_t rows) {
        std::unique_lock lock(mutex_);
        turn_.wait(lock, [&] { return turnOf_ == batch; });
        const std::size_t first = next_;
        next_ += rows;
        ++turnOf_;
        turn_.notify_all();
        return first;
    }

  private:
    std::mutex mutex_;
    std::condition_variable turn_;
    std::size_t turnOf_ = 0; // the batch whose turn it is
    std::size_t next_;
};

} // namespace tovanic::payroll
