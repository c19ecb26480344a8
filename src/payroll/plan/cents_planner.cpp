/*
 * Reads one payroll row's amounts and plans it in whole cents under the monthly rules. The cells
 * are read first, and the first unreadable one ends the row with its error before values or sums
 * are touched. Otherwise planMonthlyRow works out the plan, whose fields fill the output columns
 * by position and whose total and saving join the running sums.
 */
#include "payroll/plan/cents_planner.h"

#include "core/cents_engine/monthly_row.h"

namespace tovanic::payroll {

RowError CentsPlanner::readInputs(const RowCells &cells, Inputs &in) const {
    in = {};
    if (const AmountError error = readCents(cells[PlanCell::Pay], in.pay);
        error != AmountError::None)
        return RowError::badCell(PlanCell::Pay, error);
    if (const AmountError error = readMonths(cells[PlanCell::Months], in.months);
        error != AmountError::None)
        return RowError::badCell(PlanCell::Months, error);
    // A blank cell keeps the 0 that the reset of in gave it; readCents would refuse it.
    if (!cells[PlanCell::Paid].blank())
        if (const AmountError error = readCents(cells[PlanCell::Paid], in.paid);
            error != AmountError::None)
            return RowError::badCell(PlanCell::Paid, error);
    return {};
}

RowError CentsPlanner::plan(const RowCells &cells, std::span<PlanValue> values, Sums &sums) const {
    Inputs in;
    if (const RowError error = readInputs(cells, in))
        return error;

    const cents::MonthlyRow plan = cents::planMonthlyRow(*rules, in.pay, in.months, in.paid);
    // The positions below must match kPlanColumns: the assertion catches a changed count, not a
    // changed order.
    static_assert(std::size(kPlanColumns) == 10);
    values[0] = PlanValue::cents(plan.wage);
    values[1] = PlanValue::count(plan.centMoreMonths);
    values[2] = PlanValue::cents(plan.centMoreWageTax);
    values[3] = PlanValue::cents(plan.wageTax);
    values[4] = PlanValue::cents(plan.bonus);
    values[5] = PlanValue::cents(plan.bonusTax);
    values[6] = PlanValue::cents(plan.total);
    values[7] = PlanValue::cents(plan.paidBonusTax);
    values[8] = PlanValue::cents(plan.allWageTotal);
    values[9] = PlanValue::cents(plan.saving);
    sums.total.add(plan.total);
    sums.saving.add(plan.saving);
    return {};
}

} // namespace tovanic::payroll
