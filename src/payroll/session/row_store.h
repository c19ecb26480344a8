#pragma once

#include "payroll/input/source_rows.h"
#include "payroll/plan/plan_values.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tovanic::payroll {

// The rows of a plan kept in memory to be shown a screen at a time: each
// row's cells and plan values packed one after another in big blocks (a
// kind byte, then a length and the text, a double, or a number of cents in
// as few bytes as it needs), so that a million rows of a dozen cells take a
// few hundred bytes each at most and no allocation of their own.
class RowStore {
  public:
    RowStore(std::size_t cellsPerRow, std::size_t valuesPerRow)
        : cellsPerRow_(cellsPerRow), valuesPerRow_(valuesPerRow) {}

    // Appends a row: its carried cells (cellsPerRow), its plan's values
    // (valuesPerRow) and the line it was read from.
    void add(std::span<const Cell> cells, std::span<const PlanValue> values, long line);

    std::size_t size() const { return rows_.size(); }
    std::size_t cellsPerRow() const { return cellsPerRow_; }
    std::size_t valuesPerRow() const { return valuesPerRow_; }
    long line(std::size_t row) const { return lines_[row]; }

    // A row unpacked; its cells' texts belong to the store.
    struct Row {
        std::vector<Cell> cells;
        std::vector<PlanValue> values;
    };
    void unpack(std::size_t row, Row &into) const;
    // One cell or value, found by walking the row.
    Cell cell(std::size_t row, std::size_t column) const;
    PlanValue value(std::size_t row, std::size_t k) const;

    // The bytes held, about.
    std::size_t heldBytes() const;

  private:
    const unsigned char *start(std::size_t row) const;

    static constexpr std::size_t kBlockBytes = std::size_t{8} << 20;
    std::size_t cellsPerRow_, valuesPerRow_;
    std::vector<std::unique_ptr<unsigned char[]>> blocks_;
    std::vector<std::size_t> blockSizes_;
    std::size_t used_ = 0; // of the last block
    // Where each row starts: its block above the low 40 bits, its offset in them.
    std::vector<std::uint64_t> rows_;
    std::vector<long> lines_;
    std::string packed_; // the row being packed
};

} // namespace tovanic::payroll
