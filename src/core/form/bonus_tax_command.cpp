#include "core/form/bonus_tax_command.h"

#include "core/window_engine/tax/bonus_tax.h"

namespace tovanic {

void bonusTaxCommand(Fields &fields) {
    const double amount = readAmount(fields, field::kPaidBonuses);
    if (amount <= 0)
        writeAmount(fields, field::kPaidBonuses, 0.0);
    // A text that reads as no number is never produced by the reading rule;
    // its tax would show as overflow.
    writeAmount(fields, field::kPaidBonusTax, jiangjinshui(amount));
}

} // namespace tovanic
