/*
 * The caller and a writer thread share a queue under one mutex and one condition variable. The
 * writer takes the oldest batch, writes it with the mutex released, then leaves it in spare_ so
 * that a later give can reuse its storage. A failed write sets failed_ for good, while failure_
 * holds the exception only until give or finish rethrows it.
 */
#include "payroll/run/output_thread.h"

#include <utility>

namespace tovanic::payroll {

OutputThread::OutputThread(PlanOutput &output, std::size_t slots)
    : output_(output), slots_(slots < 1 ? 1 : slots),
      thread_([this](std::stop_token stop) { run(stop); }) {}

OutputThread::~OutputThread() {
    thread_.request_stop();
}

void OutputThread::rethrowFailure(std::unique_lock<std::mutex> &lock) {
    if (std::exception_ptr failure = std::exchange(failure_, nullptr)) {
        lock.unlock();
        std::rethrow_exception(failure);
    }
}

void OutputThread::give(PlannedRows &rows) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.size() < slots_ || failed_; });
    rethrowFailure(lock);
    // The error was already told by an earlier call, so this batch is dropped without a throw.
    if (failed_) {
        rows.clear();
        return;
    }
    PlannedRows emptied;
    if (!spare_.empty()) {
        emptied = std::move(spare_.back());
        spare_.pop_back();
        emptied.clear();
    }
    waiting_.push_back(std::exchange(rows, std::move(emptied)));
    changed_.notify_all();
}

void OutputThread::finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return (waiting_.empty() && !writing_) || failed_; });
    rethrowFailure(lock);
}

void OutputThread::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        // After a failure this stays false, so the thread sleeps until the stop.
        changed_.wait(lock, stop, [this] { return !waiting_.empty() && !failed_; });
        if (stop.stop_requested())
            return;
        // Set under the same lock as the pop, or finish could see an empty queue and return
        // mid-write.
        writing_ = true;
        PlannedRows rows = std::move(waiting_.front());
        waiting_.pop_front();
        changed_.notify_all(); // a slot is free
        lock.unlock();
        std::exception_ptr failure;
        try {
            output_.write(rows);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        writing_ = false;
        spare_.push_back(std::move(rows));
        if (failure) {
            failed_ = true;
            failure_ = failure;
            waiting_.clear(); // what comes after a failed write is not written
        }
        changed_.notify_all();
    }
}

} // namespace tovanic::payroll
