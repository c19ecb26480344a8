#pragma once

#include "core/cents_engine/schedules.h"
#include "payroll/plan/plan_columns.h"
#include "payroll/plan/row_planner.h"
#include "payroll/text/cents_text.h"

#include <span>
#include <string>

namespace tovanic::payroll {

// Rows planned in cents under monthly rules (planMonthlyRow). Amounts with
// at most two decimals in, amounts in cents out (kPlanColumns).
struct CentsPlanner {
    static constexpr bool kReadsAnnualColumns = false;
    static std::span<const std::string_view> columns() { return kPlanColumns; }

    const cents::Rules *rules = &cents::defaultRules(); // monthly ones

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

    // The amounts a row is planned from.
    struct Inputs {
        Cents pay = 0;
        int months = 0;
        Cents paid = 0;
    };
    // Reads them as plan does, for those who show a row's plan.
    RowError readInputs(const RowCells &cells, Inputs &in) const;
    RowError plan(const RowCells &cells, std::span<PlanValue> values, Sums &sums) const;
};

} // namespace tovanic::payroll
