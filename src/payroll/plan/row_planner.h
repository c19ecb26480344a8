#pragma once

#include "payroll/plan/plan_values.h"
#include "payroll/plan/row_cells.h"

#include <concepts>
#include <span>
#include <string>
#include <string_view>

namespace tovanic::payroll {

// What every planner of rows is: given the cells of a row it reads, it
// fills in the values of the columns it appends (as many as `columns`) and
// adds the row to its sums, or tells why the row has no plan and leaves the
// sums as they were. The sums of rows planned apart (on other threads) add
// up in the order of the rows, and are told as texts in the summary.
template <class Planner>
concept RowPlanner = requires(const Planner planner, const RowCells &cells,
                              std::span<PlanValue> values, typename Planner::Sums &sums,
                              const typename Planner::Sums &later) {
    { Planner::columns() } -> std::same_as<std::span<const std::string_view>>;
    { Planner::kReadsAnnualColumns } -> std::convertible_to<bool>;
    { planner.plan(cells, values, sums) } -> std::same_as<RowError>;
    sums.addLater(later);
    { later.totalText() } -> std::same_as<std::string>;
    { later.savingText() } -> std::same_as<std::string>;
};

} // namespace tovanic::payroll
