#include "payroll/plan/annual_planner.h"

#include "core/cents_engine/annual_plan_2019.h"

namespace tovanic::payroll {

namespace {

// An optional amount: an empty cell, or no column, is 0.
AmountError readOptionalCents(const Cell &cell, Cents &cents) {
    cents = 0;
    return cell.blank() ? AmountError::None : readCents(cell, cents);
}

} // namespace

RowError AnnualPlanner::plan(const RowCells &cells, std::span<PlanValue> values, Sums &sums) const {
    cents::AnnualInputs2019 in;
    in.foldBonus = foldBonus;
    if (const AmountError error = readCents(cells[PlanCell::Pay], in.pay);
        error != AmountError::None)
        return RowError::badCell(PlanCell::Pay, error);
    if (const AmountError error = readMonths(cells[PlanCell::Months], in.months);
        error != AmountError::None)
        return RowError::badCell(PlanCell::Months, error);
    const struct {
        const Cell &cell;
        Cents &amount;
        PlanCell which;
    } amounts[] = {{cells[PlanCell::Paid], in.paidBonus, PlanCell::Paid},
                   {cells[PlanCell::WagesPaid], in.wagesPaid, PlanCell::WagesPaid},
                   {cells[PlanCell::Withheld], in.withheld, PlanCell::Withheld},
                   {cells[PlanCell::Special], in.special, PlanCell::Special},
                   {cells[PlanCell::Additional], in.additional, PlanCell::Additional}};
    for (const auto &amount : amounts)
        if (const AmountError error = readOptionalCents(amount.cell, amount.amount);
            error != AmountError::None)
            return RowError::badCell(amount.which, error);
    in.monthsWorked = 12 - in.months;
    if (!cells[PlanCell::MonthsWorked].blank())
        if (const AmountError error =
                readMonthCount(cells[PlanCell::MonthsWorked], in.monthsWorked);
            error != AmountError::None)
            return RowError::badCell(PlanCell::MonthsWorked, error);

    const cents::AnnualPlan2019 plan = cents::planAnnual2019(in);
    auto value = values.begin();
    *value++ = PlanValue::cents(plan.wage);
    *value++ = PlanValue::count(plan.centMoreMonths);
    for (const Cents amount : {plan.bonus, plan.bonusTax, plan.comprehensiveTax})
        *value++ = PlanValue::cents(amount);
    // The months left are the last of the year; those before them stay empty.
    const int firstLeft = 12 - in.months;
    for (int month = 0; month < 12; ++month)
        *value++ =
            month >= firstLeft
                ? PlanValue::cents(plan.withholding[static_cast<std::size_t>(month - firstLeft)])
                : PlanValue{};
    for (const Cents amount :
         {plan.monthsWithheld, plan.total, plan.paidBonusTax, plan.foldedTotal, plan.saving})
        *value++ = PlanValue::cents(amount);
    sums.total.add(plan.total);
    sums.saving.add(plan.saving);
    sums.moreThan12Months += in.monthsWorked + in.months > 12;
    sums.deductionsAboveWage += in.special + in.additional > plan.wage;
    return {};
}

} // namespace tovanic::payroll
