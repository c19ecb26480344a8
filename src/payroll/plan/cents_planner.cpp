#include "payroll/plan/cents_planner.h"

#include "core/cents_engine/monthly_row.h"
#include "payroll/output/csv_writer.h"

namespace tovanic::payroll {

RowTrouble CentsRows::plan(const RowCells &cells, std::string &out, Sums &sums) const {
    Cents pay = 0, paid = 0;
    int months = 0;
    if (Problem problem = readCents(cells.pay, pay))
        return RowTrouble::badCell(RowTrouble::Pay, problem);
    if (Problem problem = readMonths(cells.months, months))
        return RowTrouble::badCell(RowTrouble::Months, problem);
    if (!trimBlanks(cells.paid).empty())
        if (Problem problem = readCents(cells.paid, paid))
            return RowTrouble::badCell(RowTrouble::Paid, problem);

    const cents::MonthlyRow plan = cents::planMonthlyRow(*rules, pay, months, paid);
    // The columns in a buffer of their own, and that appended at once.
    char columns[10 * (kMostCentsBytes + 1)];
    char *at = columns;
    *at++ = ',';
    at = putCents(at, plan.wage);
    *at++ = ',';
    at = putCount(at, plan.centMoreMonths);
    for (const Cents amount : {plan.centMoreWageTax, plan.wageTax, plan.bonus, plan.bonusTax,
                               plan.total, plan.paidBonusTax, plan.allWageTotal, plan.saving}) {
        *at++ = ',';
        at = putCents(at, amount);
    }
    out.append(columns, at);
    sums.total.add(plan.total);
    sums.saving.add(plan.saving);
    return {};
}

} // namespace tovanic::payroll
