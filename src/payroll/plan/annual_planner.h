#pragma once

#include "payroll/plan/plan_columns.h"
#include "payroll/plan/row_planner.h"
#include "payroll/text/cents_text.h"

#include <span>
#include <string>

namespace tovanic::payroll {

// Rows planned in cents under the rules of 2019 (planAnnual2019): the year's
// comprehensive income withheld cumulatively, one bonus taxed on its own.
// Amounts with at most two decimals in, amounts in cents out
// (kAnnualPlanColumns).
struct AnnualPlanner {
    static constexpr bool kReadsAnnualColumns = true;
    static std::span<const std::string_view> columns() { return kAnnualPlanColumns; }

    bool foldBonus = false; // no bonus: everything paid as wages

    // The sums of 总税 and 节税 over rows, exact, and the rows that make
    // little sense but are planned all the same.
    struct Sums {
        CentsSum total, saving;
        long long moreThan12Months = 0;    // months worked and months left above 12
        long long deductionsAboveWage = 0; // special + additional above the month's wage

        // Adds the sums of rows that come after these.
        void addLater(const Sums &later) {
            total.add(later.total);
            saving.add(later.saving);
            moreThan12Months += later.moreThan12Months;
            deductionsAboveWage += later.deductionsAboveWage;
        }
        std::string totalText() const { return total.text(); }
        std::string savingText() const { return saving.text(); }
    };

    RowError plan(const RowCells &cells, std::span<PlanValue> values, Sums &sums) const;
};

} // namespace tovanic::payroll
