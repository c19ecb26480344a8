/*
 * Taxes one month's wage by the row of its bracket.
 */
#include "core/window_engine/tax/wage_tax.h"

#include "core/window_engine/tax/brackets_2011.h"

namespace tovanic {

std::optional<double> yuexinshui(double yuexin) {
    const auto bracket = wageBracket(yuexin);
    if (!bracket)
        return std::nullopt;
    // Below 3500 the formula would give -0, so bracket 0 returns early.
    if (*bracket == 0)
        return 0.0;
    const Bracket &row = kWageBrackets[*bracket];
    return (yuexin - kMonthlyAllowance) * row.rate - row.quickDeduction;
}

} // namespace tovanic
