#pragma once

#include "core/cents_engine/annual_plan_2019.h"
#include "core/cents_engine/schedules.h"
#include "payroll/plan/row_cells.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovanic::planner {

// The texts of a row's inputs, one for each column a plan reads, by PlanCell.
using InputTexts = std::array<std::string, payroll::kPlanCellCount>;

// Whether the rules read the column: the annual ones only under 2019.
bool readsColumn(const cents::Rules &rules, const payroll::InputColumn &column);

// The plan of one row under the rules, by the planner tovanic-plan runs for
// them, each text read as a CSV field is.
struct RowPlan {
    // The plan's columns, and their values as tovanic-plan's CSV writes them;
    // the values are empty when any input is bad.
    std::span<const std::string_view> columns;
    std::vector<std::string> values;
    // Why a column's text cannot be read, worded as tovanic-plan tells it;
    // empty for those read.
    std::array<std::string, payroll::kPlanCellCount> errors;
    // The planner gave no plan for the amounts read.
    std::string noPlan;
    // The amounts read and the bonus planned, for the curve, when the row is
    // planned.
    cents::AnnualInputs2019 inputs;
    cents::Cents bonus = 0;

    bool planned() const { return !values.empty(); }
};

RowPlan planRow(const cents::Rules &rules, const InputTexts &texts);

} // namespace tovanic::planner
