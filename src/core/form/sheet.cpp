/*
 * Copies a finished plan onto the form, turning months 1 to 12 into array positions 0 to 11.
 */
#include "core/form/sheet.h"

namespace tovanic {

namespace {
constexpr int kMonths = 12;
} // namespace

void writeSheet(const PlanSheet &sheet, Fields &fields) {
    // A month with no wage in the sheet keeps its field's text, though its tax field is still
    // overwritten below.
    for (int month = 1; month <= kMonths; ++month)
        if (const auto &wage = sheet.wages[month - 1])
            writeAmount(fields, field::wage(month), *wage);
    for (int month = 1; month <= kMonths; ++month)
        writeAmount(fields, field::monthTax(month), sheet.monthTaxes[month - 1]);
    writeAmount(fields, field::kPlanBonus, sheet.bonus);
    writeAmount(fields, field::kPlanBonusTax, sheet.bonusTax);
    writeAmount(fields, field::kTotalTax, sheet.total);
}

} // namespace tovanic
