/*
 * Runs the annual plan from the form: reads the inputs, has planFor compute, and writes the
 * outcome back.
 */
#include "core/form/annual_plan_command.h"

#include "core/form/sheet.h"

namespace tovanic {

void annualPlanCommand(Fields &fields) {
    // Without a usable count, 12 goes both into the field and into planFor, so the form shows the
    // count used.
    const auto months = monthCount(readAmount(fields, field::kMonthsLeft));
    if (!months)
        writeAmount(fields, field::kMonthsLeft, 12.0);
    const double P = readAmount(fields, field::kPaidBonuses);
    const double S = readAmount(fields, field::kPay);

    const AnnualPlan plan = planFor(S, months.value_or(12), P);

    if (plan.sheet) {
        writeSheet(*plan.sheet, fields);
    } else {
        // No plan: the wage fields are cleared and the rest of the sheet stays.
        for (int month = 1; month <= 12; ++month)
            writeAmount(fields, field::wage(month), 0.0);
    }
    // A positive entry keeps its text as typed.
    if (plan.paidBonuses <= 0)
        writeAmount(fields, field::kPaidBonuses, 0.0);
    writeAmount(fields, field::kPaidBonusTax, plan.paidBonusTax);
}

} // namespace tovanic
