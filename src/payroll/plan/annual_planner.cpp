#include "payroll/plan/annual_planner.h"

#include "core/cents_engine/annual_plan_2019.h"
#include "payroll/output/csv_writer.h"

namespace tovanic::payroll {

namespace {

// An optional amount: an empty cell, or no column, is 0.
Problem readOptionalCents(std::string_view cell, Cents &cents) {
    cents = 0;
    if (trimBlanks(cell).empty())
        return nullptr;
    return readCents(cell, cents);
}

} // namespace

RowTrouble AnnualRows::plan(const RowCells &cells, std::string &out, Sums &sums) const {
    cents::AnnualInputs2019 in;
    in.foldBonus = foldBonus;
    if (Problem problem = readCents(cells.pay, in.pay))
        return RowTrouble::badCell(RowTrouble::Pay, problem);
    if (Problem problem = readMonths(cells.months, in.months))
        return RowTrouble::badCell(RowTrouble::Months, problem);
    const struct {
        std::string_view cell;
        Cents &amount;
        RowTrouble::Cell which;
    } amounts[] = {{cells.paid, in.paidBonus, RowTrouble::Paid},
                   {cells.wagesPaid, in.wagesPaid, RowTrouble::WagesPaid},
                   {cells.withheld, in.withheld, RowTrouble::Withheld},
                   {cells.special, in.special, RowTrouble::Special},
                   {cells.additional, in.additional, RowTrouble::Additional}};
    for (const auto &amount : amounts)
        if (Problem problem = readOptionalCents(amount.cell, amount.amount))
            return RowTrouble::badCell(amount.which, problem);
    in.monthsWorked = 12 - in.months;
    if (!trimBlanks(cells.monthsWorked).empty())
        if (Problem problem = readMonthCount(cells.monthsWorked, in.monthsWorked))
            return RowTrouble::badCell(RowTrouble::MonthsWorked, problem);

    const cents::AnnualPlan2019 plan = cents::planAnnual2019(in);
    // The columns in a buffer of their own, and that appended at once.
    char columns[std::size(kAnnualPlanColumns) * (kMostCentsBytes + 1)];
    char *at = columns;
    *at++ = ',';
    at = putCents(at, plan.wage);
    *at++ = ',';
    at = putCount(at, plan.centMoreMonths);
    for (const Cents amount : {plan.bonus, plan.bonusTax, plan.comprehensiveTax}) {
        *at++ = ',';
        at = putCents(at, amount);
    }
    // The months left are the last of the year.
    const int firstLeft = 12 - in.months;
    for (int month = 0; month < 12; ++month) {
        *at++ = ',';
        if (month >= firstLeft)
            at = putCents(at, plan.withholding[static_cast<std::size_t>(month - firstLeft)]);
    }
    for (const Cents amount :
         {plan.monthsWithheld, plan.total, plan.paidBonusTax, plan.foldedTotal, plan.saving}) {
        *at++ = ',';
        at = putCents(at, amount);
    }
    out.append(columns, at);
    sums.total.add(plan.total);
    sums.saving.add(plan.saving);
    sums.moreThan12Months += in.monthsWorked + in.months > 12;
    sums.deductionsAboveWage += in.special + in.additional > plan.wage;
    return {};
}

} // namespace tovanic::payroll
