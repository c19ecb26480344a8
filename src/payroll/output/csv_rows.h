#pragma once

#include "core/amount_text.h"
#include "payroll/input/source_rows.h"
#include "payroll/output/plan_output.h"
#include "payroll/plan/plan_columns.h"
#include "payroll/plan/plan_values.h"
#include "payroll/text/cents_text.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

namespace tovanic::payroll {

// Appends one CSV field, quoted only where it holds the separator, a quote
// or a line break.
void appendField(std::string &line, std::string_view text, char separator);

// Appends a cell of the input as a field, quoted where it needs: a number
// that has a format of `formats` (the cell's rows') as the format shows it
// (ShownFormat: 2015-03-01, 00012, 12.50%), any other cell as appendCellText
// writes it.
void appendCellField(std::string &line, const Cell &cell, std::span<const NumberFormat> formats,
                     char separator);
// The same text unquoted, as a table shows the field.
void appendCellShown(std::string &line, const Cell &cell, std::span<const NumberFormat> formats);

// The most bytes of a plan's fields: each a separator and an amount (cents,
// or the window's amount as putAmountText writes it) or a text, and the line
// feed.
inline constexpr std::size_t kMostPlanFieldBytes =
    kMostPlanColumns * (std::max({kMostCentsBytes, kMostAmountTextBytes, kMostPlanTextBytes}) + 1) +
    1;

// Writes one value as appendPlanFields does, and returns where it ends.
char *putPlanValue(char *at, const PlanValue &value);

// Appends the plan's values, each after a separator: cents with two
// decimals, counts as whole numbers, the window's amounts as the window
// writes them, a text as it is (none needs quotes), an empty value as
// nothing; then the line feed.
void appendPlanFields(std::string &line, std::span<const PlanValue> values, char separator);

// The header line: the input's names and the plan's, as fields.
std::string headerLine(const PlanLayout &layout);

// The plan as CSV text, into an output buffer.
class OutputBuffer;
class TextOutput : public PlanOutput {
  public:
    explicit TextOutput(OutputBuffer &buffer) : buffer_(buffer) {}
    Form form() const override { return Form::Text; }
    void begin(const PlanLayout &layout) override;
    void write(const PlannedRows &rows) override;

  private:
    OutputBuffer &buffer_;
};

} // namespace tovanic::payroll
