/*
 * Computes wage and bonus tax from a bracket table by one formula, amount x percent - quick
 * deduction, kept in hundredths of a cent until a single rounding.
 */
#include "core/cents_engine/schedule.h"

namespace tovanic::cents {

const Bracket &bracketHolding(std::span<const Bracket> brackets, Cents amount, Cents scale) {
    // The kNoUpper test must come first: that bound times 12 would overflow.
    for (const Bracket &bracket : brackets)
        if (bracket.upper == kNoUpper || amount <= bracket.upper * scale)
            return bracket;
    return brackets.back();
}

Cents wageTax(const Schedule &schedule, Cents wage) {
    const Cents taxable = wage - schedule.monthlyAllowance;
    if (taxable <= 0)
        return 0;
    const Bracket &bracket = bracketHolding(schedule.brackets, taxable, 1);
    return roundHundredths(taxable * bracket.percent - bracket.quickDeduction * 100);
}

Cents bonusTax(const Schedule &schedule, Cents bonus) {
    if (bonus <= 0)
        return 0;
    // In kSeptember2011 a bonus of 1800000 is on the 3 % bound and costs 54000; 1800001 falls
    // under 10 % and costs 169500.
    const Bracket &bracket = bracketHolding(schedule.brackets, bonus, 12);
    return roundHundredths(bonus * bracket.percent - bracket.quickDeduction * 100);
}

Cents addedBonusTax(const Schedule &schedule, Cents paid, Cents bonus) {
    return bonusTax(schedule, paid + bonus) - bonusTax(schedule, paid);
}

} // namespace tovanic::cents
