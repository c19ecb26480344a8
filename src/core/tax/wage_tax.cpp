/*
 * Taxes one monthly wage by the bracket that wageBracket finds for it.
 */
#include "core/tax/wage_tax.h"

#include "core/tax/schedule.h"

namespace tovanic {

void yuexinshui(const double &yuexin, double &shui0) {
    const auto bracket = wageBracket(yuexin);
    if (!bracket)
        return;
    // Bracket 0 bears no tax, so the formula is skipped.
    if (*bracket == 0) {
        shui0 = 0;
        return;
    }
    const Bracket &row = kWageBrackets[*bracket];
    shui0 = (yuexin - kMonthlyAllowance) * row.rate - row.quickDeduction;
}

} // namespace tovanic
