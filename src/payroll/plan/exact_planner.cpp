#include "payroll/plan/exact_planner.h"

#include "core/amount_text.h"
#include "core/window_engine/plan/annual_plan.h"
#include "core/window_engine/tax/wage_tax.h"

namespace tovanic::payroll {

std::string ExactRows::Sums::totalText() const {
    return amountToText(total);
}

std::string ExactRows::Sums::savingText() const {
    return amountToText(saving);
}

RowTrouble ExactRows::plan(const RowCells &cells, std::string &out, Sums &sums) {
    double pay = 0, paid = 0;
    int months = 0;
    if (Problem problem = readExactAmount(cells.pay, pay))
        return RowTrouble::badCell(RowTrouble::Pay, problem);
    if (Problem problem = readMonths(cells.months, months))
        return RowTrouble::badCell(RowTrouble::Months, problem);
    if (!trimBlanks(cells.paid).empty())
        if (Problem problem = readExactAmount(cells.paid, paid))
            return RowTrouble::badCell(RowTrouble::Paid, problem);

    const AnnualPlan plan = planFor(pay, months, paid);
    if (!plan.sheet)
        return RowTrouble::noPlan();
    const PlanSheet &sheet = *plan.sheet;
    const double allWage = months * yuexinshui(pay / months).value_or(0);
    const double saving = allWage - sheet.total;
    // December is always a month left; no month is paid a cent more.
    for (const std::string &text :
         {amountToText(sheet.wages[11]), std::string("0"), amountToText(sheet.monthTaxes[11]),
          amountToText(sheet.monthTaxes[11]), amountToText(sheet.bonus),
          amountToText(sheet.bonusTax), amountToText(sheet.total), amountToText(plan.paidBonusTax),
          amountToText(allWage), amountToText(saving)}) {
        out += ',';
        out += text;
    }
    sums.rows.emplace_back(sheet.total, saving);
    return {};
}

} // namespace tovanic::payroll
