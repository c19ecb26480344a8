/*
 * Plans a payroll row in doubles instead of cents. The cells are read in turn until one fails,
 * planFor gives the plan, and its figures are laid out in the order of kPlanColumns beside the tax
 * of paying everything as wages. Each row's total and saving are kept apart in sums.rows, for
 * addLater to add up afterwards in row order.
 */
#include "payroll/plan/exact_planner.h"

#include "core/amount_text.h"
#include "core/window_engine/plan/annual_plan.h"
#include "core/window_engine/tax/wage_tax.h"

#include <algorithm>
#include <optional>

namespace tovanic::payroll {

namespace {

// A missing amount becomes an empty value, which is not the same as an amount of 0.
PlanValue amountValue(std::optional<double> amount) {
    return amount ? PlanValue::windowAmount(*amount) : PlanValue{};
}

} // namespace

std::string ExactPlanner::Sums::totalText() const {
    return amountToText(total);
}

std::string ExactPlanner::Sums::savingText() const {
    return amountToText(saving);
}

RowError ExactPlanner::plan(const RowCells &cells, std::span<PlanValue> values, Sums &sums) const {
    double pay = 0, paid = 0;
    int months = 0;
    if (const AmountError error = readExactAmount(cells[PlanCell::Pay], pay);
        error != AmountError::None)
        return RowError::badCell(PlanCell::Pay, error);
    if (const AmountError error = readMonths(cells[PlanCell::Months], months);
        error != AmountError::None)
        return RowError::badCell(PlanCell::Months, error);
    if (!cells[PlanCell::Paid].blank())
        if (const AmountError error = readExactAmount(cells[PlanCell::Paid], paid);
            error != AmountError::None)
            return RowError::badCell(PlanCell::Paid, error);

    const AnnualPlan plan = planFor(pay, months, paid);
    if (!plan.sheet)
        return RowError::noPlan();
    const PlanSheet &sheet = *plan.sheet;
    // The comparison spreads pay evenly: for 60000 over 12 months, 12 times the tax on 5000.
    // readMonths has ensured that months is at least 1, so the division is defined; a missing
    // result counts as 0.
    const double allWage = months * yuexinshui(pay / months).value_or(0);
    const double saving = allWage - sheet.total;
    // December is always a month left; no month is paid a cent more.
    const PlanValue row[] = {
        amountValue(sheet.wages[11]),         PlanValue::count(0),
        amountValue(sheet.monthTaxes[11]),    amountValue(sheet.monthTaxes[11]),
        PlanValue::windowAmount(sheet.bonus), amountValue(sheet.bonusTax),
        PlanValue::windowAmount(sheet.total), PlanValue::windowAmount(plan.paidBonusTax),
        PlanValue::windowAmount(allWage),     PlanValue::windowAmount(saving)};
    static_assert(std::size(row) == std::size(kPlanColumns));
    std::copy(std::begin(row), std::end(row), values.begin());
    // sums.total and sums.saving stay as they are here: a batch's rows reach the file's figures
    // only through addLater.
    sums.rows.emplace_back(sheet.total, saving);
    return {};
}

} // namespace tovanic::payroll
