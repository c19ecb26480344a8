#pragma once

#include "payroll/input/source_rows.h"
#include "payroll/output/plan_output.h"

#include <algorithm>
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
    // The most room a batch keeps for the next rows it is given: a batch is
    // cut at 1 MiB of records and its plan is about as much again, each
    // grown to twice what it held at most.
    static constexpr std::size_t kKeptBytes = std::size_t{8} << 20;

    SourceRows records;
    std::size_t sequence = 0; // of the batches given, 0 first
    PlannedRows planned;      // the rows planned, up to the first bad one
    long long rows = 0;       // planned, up to the first bad one
    long long hiddenRows = 0; // of them, rows the sheet hides
    long long emptyRows = 0;
    Sums sums;
    // The bad rows: how many, and the messages of the first kMostRowMessages
    // (or of as many as the run keeps), with the lines of their rows.
    long long badRows = 0;
    std::vector<std::string> messages;
    std::vector<long> messageLines;

    // Empties the batch for the next rows, keeping the room of its buffers
    // unless that passes kKeptBytes.
    void clear() {
        records.clear();
        planned.clear();
        if (roomBytes() > kKeptBytes) {
            std::string().swap(records.bytes);
            std::vector<StoredCell>().swap(records.cells);
            std::vector<SourceRows::Record>().swap(records.records);
            std::string().swap(planned.text);
            std::string().swap(planned.bytes);
            std::vector<StoredCell>().swap(planned.cells);
            std::vector<PlanValue>().swap(planned.values);
            std::vector<long>().swap(planned.lines);
            std::string().swap(planned.piece.deflated);
        }
        rows = 0;
        hiddenRows = 0;
        emptyRows = 0;
        sums = {};
        badRows = 0;
        messages.clear();
        messageLines.clear();
    }
    // The room its buffers hold, in bytes.
    std::size_t roomBytes() const {
        return records.bytes.capacity() + records.cells.capacity() * sizeof(StoredCell) +
               records.records.capacity() * sizeof(SourceRows::Record) + planned.text.capacity() +
               planned.bytes.capacity() + planned.cells.capacity() * sizeof(StoredCell) +
               planned.values.capacity() * sizeof(PlanValue) +
               planned.lines.capacity() * sizeof(long) + planned.piece.deflated.capacity();
    }
    // What the batch holds on its way, about, in bytes: its records and what
    // the plan makes of them, or the room it kept from before where that is
    // more.
    std::size_t cost() const {
        return std::max(2 * records.heldBytes() + records.size() * kPlanBytesPerRow, roomBytes());
    }
};

// The batches written, emptied and kept for the next rows with their room.
// The last one kept is the first filled again, so that only as many batches
// hold room as are ever on their way at once, however many slots the ring
// has; and beyond `mostBytes` of room together a batch written gives its
// room back.
template <class Sums> class SpareBatches {
  public:
    SpareBatches(std::size_t mostBytes, std::size_t slots) : mostBytes_(mostBytes) {
        spare_.reserve(slots); // no batch more than there are slots
    }

    // Takes the room of a batch written, leaving it empty.
    void keep(Batch<Sums> &written) {
        written.clear();
        const std::size_t room = written.roomBytes();
        if (room > noRoom_ && roomBytes_ + room <= mostBytes_ &&
            spare_.size() < spare_.capacity()) {
            roomBytes_ += room;
            spare_.push_back(std::move(written));
        }
        written = Batch<Sums>{};
    }
    // Gives a batch that holds no room the room of the last one kept.
    void fill(Batch<Sums> &empty) {
        if (spare_.empty() || empty.roomBytes() > noRoom_)
            return;
        roomBytes_ -= spare_.back().roomBytes();
        empty = std::move(spare_.back());
        spare_.pop_back();
    }

  private:
    std::vector<Batch<Sums>> spare_;
    std::size_t mostBytes_;
    std::size_t noRoom_ = Batch<Sums>{}.roomBytes(); // of a batch never filled
    std::size_t roomBytes_ = 0;                      // of the batches kept
};

} // namespace tovanic::payroll
