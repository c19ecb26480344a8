/*
 * Taxes a one-time bonus, either alone by its own bracket's row or as the increase over bonuses
 * already paid.
 */
#include "core/window_engine/tax/bonus_tax.h"

#include "core/window_engine/tax/brackets_2011.h"

#include <limits>

namespace tovanic {

double jiangjinshui(double jiangjin3) {
    // A NaN fails this test and is caught by the bracket lookup below.
    if (jiangjin3 <= 0)
        jiangjin3 = 0;
    const auto bracket = bonusBracket(jiangjin3);
    if (!bracket)
        return std::numeric_limits<double>::quiet_NaN();
    const Bracket &row = bonusBracketRow(*bracket);
    return jiangjin3 * row.rate - row.quickDeduction;
}

std::optional<double> addedBonusTax(double bonus, double rate, double deduction, int paidBracket,
                                    double room) {
    if (paidBracket < 1 || paidBracket > kTopBonusBracket)
        return std::nullopt;
    if (!(bonus > 0))
        return 0.0;
    if (paidBracket == kTopBonusBracket)
        return bonus * rate;
    const Bracket &row = bonusBracketRow(paidBracket);
    // With 10000 paid (room 8000) and a bonus of 20000: 2000 + 10000 x 0.07 - 105 = 2595, which is
    // 2895 - 300.
    double tax = ((bonus * rate) + ((row.upper - room) * (rate - row.rate))) - deduction;
    // Bracket 1 has no quick deduction to add back; adding 0 would turn -0 into +0.
    if (paidBracket != 1)
        tax = tax + row.quickDeduction;
    return tax;
}

} // namespace tovanic
