#include "core/money/schedule.h"

namespace tovanic::money {

namespace {

// The bracket that holds a taxable amount of 0 or more, or one twelfth of a
// bonus: amount <= bound x scale.
const Bracket &bracketOf(const Schedule &schedule, Cents amount, Cents scale) {
    for (const Bracket &bracket : schedule.brackets)
        if (bracket.upper == kNoUpper || amount <= bracket.upper * scale)
            return bracket;
    return schedule.brackets.back();
}

} // namespace

Cents wageTax(const Schedule &schedule, Cents wage) {
    const Cents taxable = wage - schedule.monthlyAllowance;
    if (taxable <= 0)
        return 0;
    const Bracket &bracket = bracketOf(schedule, taxable, 1);
    return roundHundredths(taxable * bracket.percent - bracket.quickDeduction * 100);
}

Cents bonusTax(const Schedule &schedule, Cents bonus) {
    if (bonus <= 0)
        return 0;
    const Bracket &bracket = bracketOf(schedule, bonus, 12);
    return roundHundredths(bonus * bracket.percent - bracket.quickDeduction * 100);
}

Cents addedBonusTax(const Schedule &schedule, Cents paid, Cents bonus) {
    return bonusTax(schedule, paid + bonus) - bonusTax(schedule, paid);
}

} // namespace tovanic::money
