/*
 * Ties each of four button names to the function that does its work and the message that goes with
 * it; clearing sets the fields of kAllFields to zero.
 */
#include "core/commands.h"

#include "core/month_tax/month_tax.h"
#include "core/plan/annual_plan.h"
#include "core/tax/bonus_tax.h"

namespace tovanic {

void clearFields(Fields &fields) {
    for (int number : kAllFields)
        writeAmount(fields, number, 0.0);
}

const std::array<Command, 4> kCommands = {{
    {"Command1", annualPlanCommand, kCompletionMessage},
    {"Command6", monthTaxCommand, kCompletionMessage},
    {"Command2", bonusTaxCommand, kCompletionMessage},
    {"Command3", clearFields, kClearMessage},
}};

} // namespace tovanic
