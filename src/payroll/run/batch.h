#pragma once

#include "payroll/input/source_rows.h"
#include "payroll/output/plan_output.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tovanic::payroll {

// The most messages on bad rows a run keeps; the rest are only counted.
inline constexpr std::size_t kMostRowMessages = 100;

// What the plan makes of a row, about, beyond the row itself: the cost of a
// batch on its way counts it.
inline constexpr std::size_t kPlanBytesPerRow = 256;

// Rows on their way: read on the reading thread, planned by a worker, written
// in order by the reading thread. The reading thread owns a batch until it
// gives it to the pipeline, a worker while it plans it, and the reading
// thread again once the pipeline hands it back.
template <class Sums> struct Batch {
    // A batch that once held wide rows gives back what it holds beyond this.
    static constexpr std::size_t kKeptBytes = std::size_t{4} << 20;

    SourceRows records;
    PlannedRows planned;      // the rows planned, up to the first bad one
    long long rows = 0;       // planned, up to the first bad one
    long long hiddenRows = 0; // of them, rows the sheet hides
    long long emptyRows = 0;
    Sums sums;
    // The bad rows: how many, and the messages of the first kMostRowMessages.
    long long badRows = 0;
    std::vector<std::string> messages;

    void clear() {
        records.clear();
        planned.clear();
        if (records.bytes.capacity() > kKeptBytes)
            std::string().swap(records.bytes);
        if (records.cells.capacity() * sizeof(StoredCell) > kKeptBytes)
            std::vector<StoredCell>().swap(records.cells);
        if (planned.text.capacity() > kKeptBytes)
            std::string().swap(planned.text);
        if (planned.bytes.capacity() > kKeptBytes)
            std::string().swap(planned.bytes);
        if (planned.cells.capacity() * sizeof(StoredCell) > kKeptBytes)
            std::vector<StoredCell>().swap(planned.cells);
        rows = 0;
        hiddenRows = 0;
        emptyRows = 0;
        sums = {};
        badRows = 0;
        messages.clear();
    }
    // What the batch holds on its way, about, in bytes.
    std::size_t cost() const { return 2 * records.heldBytes() + records.size() * kPlanBytesPerRow; }
};

} // namespace tovanic::payroll
