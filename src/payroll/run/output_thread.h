#pragma once

#include "payroll/output/plan_output.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace tovanic::payroll {

// Hands planned rows to an output on a thread of its own, in the order they
// were given, so that an output that costs (a workbook's cells and their
// compression) works while the next rows are read. At most `slots` batches
// wait for it. An error of the output (WriteError, DataError) ends its
// writing; it reaches the caller at the next give or at finish, and the rows
// given after it are dropped.
class OutputThread {
  public:
    explicit OutputThread(PlanOutput &output, std::size_t slots = 2);
    // Stops the thread; rows not yet written are dropped.
    ~OutputThread();
    OutputThread(const OutputThread &) = delete;
    OutputThread &operator=(const OutputThread &) = delete;

    // Takes the rows (leaving `rows` empty, with room kept from rows written
    // before), waiting while `slots` batches are waiting. Rethrows the
    // output's error.
    void give(PlannedRows &rows);
    // Waits until every row given is written. Rethrows the output's error.
    void finish();

  private:
    void run(std::stop_token stop);
    void rethrowFailure(std::unique_lock<std::mutex> &lock);

    PlanOutput &output_;
    std::size_t slots_;
    std::mutex mutex_;
    std::condition_variable_any changed_; // rows given, written, or a stop asked for
    std::deque<PlannedRows> waiting_;     // given, not yet written
    std::vector<PlannedRows> spare_;      // written, their room kept for the next give
    bool writing_ = false;                // the thread writes a batch it took from waiting_
    bool failed_ = false;                 // the output failed: nothing more is written
    std::exception_ptr failure_;          // its error, until the caller is told
    std::jthread thread_;                 // last: it starts once the rest is made, and stops first
};

} // namespace tovanic::payroll
