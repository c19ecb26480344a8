#pragma once

#include "core/money/schedule.h"
#include "payroll/plan/plan_columns.h"
#include "payroll/plan/row_planner.h"
#include "payroll/text/cents_text.h"

#include <span>
#include <string>

namespace tovanic::payroll {

// Rows planned in cents under a monthly schedule: September 2011's by
// planInCents, any other by planMonthly. Amounts with at most two decimals
// in, amounts in cents out (kPlanColumns).
struct CentsPlanner {
    static constexpr bool kReadsAnnualColumns = false;
    static std::span<const std::string_view> columns() { return kPlanColumns; }

    // The schedule; nullptr for September 2011's.
    const money::Schedule *schedule = nullptr;

    // The sums of 总税 and 节税 over rows, exact.
    struct Sums {
        CentsSum total, saving;

        // Adds the sums of rows that come after these.
        void addLater(const Sums &later) {
            total.add(later.total);
            saving.add(later.saving);
        }
        std::string totalText() const { return total.text(); }
        std::string savingText() const { return saving.text(); }
    };

    RowError plan(const RowCells &cells, std::span<PlanValue> values, Sums &sums) const;
};

} // namespace tovanic::payroll
