#include "core/tax/bonus_tax.h"

#include "core/tax/schedule.h"

#include <limits>

namespace tovanic {

void jiangjinshui(double &jiangjin3, Fields &fields) {
    if (jiangjin3 <= 0) {
        jiangjin3 = 0;
        writeAmount(fields, field::kPaidBonuses, 0.0);
    }
    // Only an amount that is not a number finds no bracket; it shows as overflow.
    double tax = std::numeric_limits<double>::quiet_NaN();
    if (const auto bracket = bonusBracket(jiangjin3)) {
        const Bracket &row = bonusBracketRow(*bracket);
        tax = jiangjin3 * row.rate - row.quickDeduction;
    }
    writeAmount(fields, field::kPaidBonusTax, tax);
}

void bonusTaxCommand(Fields &fields) {
    double amount = readAmount(fields, field::kPaidBonuses);
    jiangjinshui(amount, fields);
}

} // namespace tovanic
