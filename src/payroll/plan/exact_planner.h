#pragma once

#include "payroll/plan/plan_columns.h"
#include "payroll/plan/row_planner.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tovanic::payroll {

// Rows planned as the window plans them (planFor), the amounts unrounded:
// any number of decimals in, the window's amounts out (kPlanColumns).
struct ExactPlanner {
    static constexpr bool kReadsAnnualColumns = false;
    static std::span<const std::string_view> columns() { return kPlanColumns; }

    // The sums of 总税 and 节税 over rows, as doubles added up one row after
    // the other in the order of the file, whichever thread planned them: the
    // sums of a batch keep each row's, those of the file add them up.
    struct Sums {
        double total = 0, saving = 0;                // the file's
        std::vector<std::pair<double, double>> rows; // a batch's, in order

        // Adds the rows of sums that come after these, one by one.
        void addLater(const Sums &later) {
            for (const auto &[rowTotal, rowSaving] : later.rows) {
                total += rowTotal;
                saving += rowSaving;
            }
        }
        std::string totalText() const;
        std::string savingText() const;
    };

    RowError plan(const RowCells &cells, std::span<PlanValue> values, Sums &sums) const;
};

} // namespace tovanic::payroll
