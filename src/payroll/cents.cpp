/*
 * Plans a year's pay in whole cents. planInCents takes the bonus of the floating-point planner,
 * rounds it to a cent and hands it to optimalSplit as the one to prefer; rowOfSplit then sets the
 * chosen split beside the plan without a bonus.
 */
#include "payroll/cents.h"

#include "core/cents_engine/optimal_split.h"
#include "core/cents_engine/schedule.h"
#include "core/window_engine/plan/annual_plan.h"

#include <algorithm>

namespace tovanic::payroll {

std::optional<CentsPlan> planInCents(Cents pay, int months, Cents paidBonuses) {
    const cents::Schedule &schedule = cents::kSeptember2011;
    // An integer below 2^53 divided by 100.0 is the double nearest to the
    // decimal amount, as reading the text would give.
    const std::optional<double> windowPlanBonus = planBonus(
        static_cast<double>(pay) / 100.0, months, static_cast<double>(paidBonuses) / 100.0);
    // Stays empty when planBonus gives none; optimalSplit then has no bonus to prefer.
    std::optional<Cents> windowBonus;
    // The cap keeps rounding from lifting the bonus above the whole pay.
    if (windowPlanBonus)
        windowBonus = std::min(cents::nearestCent(*windowPlanBonus), pay);

    return rowOfSplit(schedule,
                      cents::optimalSplit(schedule, pay, months, paidBonuses, windowBonus), pay,
                      months, paidBonuses);
}

CentsPlan rowOfSplit(const cents::Schedule &schedule, const cents::Split &chosen, Cents pay,
                     int months, Cents paidBonuses) {
    const cents::Split allWage = cents::splitAt(schedule, pay, months, paidBonuses, 0);
    CentsPlan row;
    row.wage = chosen.wage;
    row.centMoreMonths = chosen.centMoreMonths;
    row.centMoreWageTax = chosen.centMoreWageTax;
    row.wageTax = chosen.wageTax;
    row.bonus = chosen.bonus;
    row.bonusTax = chosen.bonusTax;
    row.total = chosen.total;
    row.paidBonusTax = cents::bonusTax(schedule, paidBonuses);
    row.allWageTotal = allWage.total;
    // All wage at 50000 cents against 42000 chosen saves 8000; a dearer split would give a
    // negative number.
    row.saving = allWage.total - chosen.total;
    return row;
}

} // namespace tovanic::payroll
