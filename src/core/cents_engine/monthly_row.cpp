#include "core/cents_engine/monthly_row.h"

#include "core/cents_engine/optimal_split.h"
#include "core/window_engine/plan/annual_plan.h"

#include <algorithm>
#include <cassert>
#include <optional>

namespace tovanic::cents {

namespace {

// The bonus of the window's plan of the row to the nearest cent, no more
// than the pay; none where the window finds no plan.
std::optional<Cents> windowPlanBonus(Cents pay, int months, Cents paidBonuses) {
    // An integer below 2^53 divided by 100.0 is the double nearest to the
    // decimal amount, as reading the text would give.
    const std::optional<double> bonus = planBonus(static_cast<double>(pay) / 100.0, months,
                                                  static_cast<double>(paidBonuses) / 100.0);
    if (!bonus)
        return std::nullopt;
    return std::min(nearestCent(*bonus), pay);
}

// The bonus the rules' tie preference takes among those of least total.
std::optional<Cents> preferredBonus(const Rules &rules, Cents pay, int months, Cents paidBonuses) {
    if (rules.tie == TiePreference::WindowPlan) {
        // The window plans on its own table, September 2011's.
        assert(rules.monthly.brackets.data() == kSeptember2011.brackets.data());
        return windowPlanBonus(pay, months, paidBonuses);
    }
    return unroundedOptimumBonus(rules.monthly, pay, months, paidBonuses);
}

// All wages where no wage is taxed (S up to m x allowance): they cost
// nothing, and so does every bonus too small to add a cent of bonus tax, but
// both preferences take none. Before rounding every cent of bonus costs its
// rate; the window plans no bonus up to 3500 a month (its first plan range:
// every other holds only above 3500 x m).
MonthlyRow untaxedRow(const Schedule &schedule, Cents pay, int months, Cents paidBonuses) {
    MonthlyRow row;
    row.wage = pay / months;
    row.centMoreMonths = static_cast<int>(pay % months);
    row.paidBonusTax = bonusTax(schedule, paidBonuses);
    return row;
}

} // namespace

MonthlyRow planMonthlyRow(const Rules &rules, Cents pay, int months, Cents paidBonuses) {
    assert(rules.model == TaxModel::Monthly);
    const Schedule &schedule = rules.monthly;
    if (pay <= months * schedule.monthlyAllowance)
        return untaxedRow(schedule, pay, months, paidBonuses);
    const LeastSplit least = leastSplit(schedule, pay, months, paidBonuses);
    // The preference decides only among bonuses of the same least total.
    const Split chosen = least.shared
                             ? preferredSplit(schedule, pay, months, paidBonuses, least,
                                              preferredBonus(rules, pay, months, paidBonuses))
                             : least.split;
    MonthlyRow row;
    row.wage = chosen.wage;
    row.centMoreMonths = chosen.centMoreMonths;
    row.centMoreWageTax = chosen.centMoreWageTax;
    row.wageTax = chosen.wageTax;
    row.bonus = chosen.bonus;
    row.bonusTax = chosen.bonusTax;
    row.total = chosen.total;
    row.paidBonusTax = least.paidTax;
    row.allWageTotal = least.allWageTotal;
    row.saving = least.allWageTotal - chosen.total;
    return row;
}

} // namespace tovanic::cents
