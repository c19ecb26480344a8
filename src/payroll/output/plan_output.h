#pragma once

#include "payroll/output/csv_writer.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace tovanic::payroll {

// What the lines of a plan hold, for an output that gives cells a type.
struct PlanLayout {
    char separator = ',';
    // The input's columns, carried through first; of them, those the plan
    // reads as amounts or months, in no order.
    std::size_t inputColumns = 0;
    std::vector<std::size_t> numberColumns;
    // The plan's own columns, after them: amounts with two decimals but for
    // the one that counts months (多一分月数). A cell of them may be empty.
    std::span<const std::string_view> planColumns;
    std::size_t countColumn = 1; // of planColumns
};

// Where the plan goes: whole lines of CSV text in the layout's separator,
// the header's first, then the rows.
class PlanOutput {
  public:
    virtual ~PlanOutput() = default;
    // Before any line.
    virtual void begin(const PlanLayout & /*layout*/) {}
    // Whether write wants the kinds of the cells.
    virtual bool wantsKinds() const { return false; }
    // Whole lines. kinds: when wanted and the input knows them, for each row
    // of `lines` the kinds of its input cells (the letters of CellKind) and a
    // line feed; otherwise empty. Throws WriteError.
    virtual void write(std::string_view lines, std::string_view kinds) = 0;
};

// The lines as they are, into an output buffer.
class TextOutput : public PlanOutput {
  public:
    explicit TextOutput(OutputBuffer &buffer) : buffer_(buffer) {}
    void write(std::string_view lines, std::string_view /*kinds*/) override {
        buffer_.write(lines);
    }

  private:
    OutputBuffer &buffer_;
};

} // namespace tovanic::payroll
