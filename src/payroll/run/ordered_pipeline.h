#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace tovanic::payroll {

// Runs work on jobs on worker threads and hands the jobs back in the order
// they were given. One thread, the caller's, fills the jobs and takes them
// back; a ring of `slots` jobs holds those on their way, which together may
// cost about `costLimit` (the caller says what each costs, say its bytes).
// With no workers, the work runs on the caller's thread as each job is given.
//
// Work that throws ends the run: its job is still handed back, as far as the
// work got, after every job before it, and then the exception reaches the
// caller. Should a worker fail to start, the workers already started are
// stopped and joined and the error reaches the caller. Jobs on their way
// when the pipeline goes are dropped.
//
// Thread is std::jthread, or a type like it (tests start threads that fail).
template <class Job, class Thread = std::jthread> class OrderedPipeline {
  public:
    using Work = std::function<void(Job &)>;

    OrderedPipeline(int workers, std::size_t slots, std::size_t costLimit, Work work)
        : slots_(slots < 1 ? 1 : slots), costLimit_(costLimit), work_(std::move(work)) {
        threads_.reserve(workers > 0 ? static_cast<std::size_t>(workers) : 0);
        for (int i = 0; i < workers; ++i)
            threads_.emplace_back([this](std::stop_token stop) { runWorker(stop); });
    }
    OrderedPipeline(const OrderedPipeline &) = delete;
    OrderedPipeline &operator=(const OrderedPipeline &) = delete;

    // Every worker is told to stop before the first is joined (threads_,
    // declared last, goes first).
    ~OrderedPipeline() {
        for (Thread &thread : threads_)
            thread.request_stop();
    }

    // The job to fill next, once the oldest jobs are handed to `done`
    // (void(Job &)) while the ring is full or what is on its way costs more
    // than the limit. Rethrows the exception of work that threw.
    template <class Done> Job &next(Done &&done) {
        while (given_ - handed_ == slots_.size() || (given_ > handed_ && cost_ > costLimit_))
            handOldest(done);
        return slots_[given_ % slots_.size()].job;
    }

    // Gives the job next() returned to the workers; it costs `cost` until it
    // is handed back.
    void give(std::size_t cost) {
        Slot &slot = slots_[given_ % slots_.size()];
        slot.cost = cost;
        cost_ += cost;
        if (threads_.empty()) {
            runWork(slot);
            ++given_;
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            ++given_;
        }
        ready_.notify_one();
    }

    // Hands every job on its way to `done`, in order. Rethrows the exception
    // of work that threw.
    template <class Done> void finish(Done &&done) {
        while (handed_ < given_)
            handOldest(done);
    }

  private:
    struct Slot {
        Job job{};
        std::size_t cost = 0;
        bool worked = false; // guarded by mutex_
        std::exception_ptr error;
    };

    void runWork(Slot &slot) {
        try {
            work_(slot.job);
        } catch (...) {
            slot.error = std::current_exception();
        }
    }

    void runWorker(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, stop, [this] { return taken_ < given_; });
            if (stop.stop_requested())
                return;
            Slot &slot = slots_[taken_++ % slots_.size()];
            lock.unlock();
            runWork(slot);
            lock.lock();
            slot.worked = true;
            worked_.notify_all();
        }
    }

    template <class Done> void handOldest(Done &done) {
        Slot &slot = slots_[handed_ % slots_.size()];
        if (!threads_.empty()) {
            std::unique_lock lock(mutex_);
            worked_.wait(lock, [&] { return slot.worked; });
            slot.worked = false;
        }
        ++handed_;
        cost_ -= slot.cost;
        done(slot.job);
        if (std::exception_ptr error = std::exchange(slot.error, nullptr))
            std::rethrow_exception(error);
    }

    std::vector<Slot> slots_;
    std::size_t costLimit_;
    Work work_;
    std::mutex mutex_;
    std::condition_variable_any ready_; // a job is given, or a stop asked for
    std::condition_variable worked_;    // a job's work is done
    std::size_t given_ = 0;             // jobs given (written by the caller under mutex_)
    std::size_t taken_ = 0;             // of those, taken by a worker (guarded by mutex_)
    std::size_t handed_ = 0;            // jobs handed back (the caller's)
    std::size_t cost_ = 0;              // of the jobs on their way (the caller's)
    std::vector<Thread> threads_;
};

} // namespace tovanic::payroll
