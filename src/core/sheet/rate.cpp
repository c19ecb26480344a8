#include "core/sheet/rate.h"

#include "core/tax/schedule.h"

#include <array>

namespace tovanic {

namespace {

constexpr int kMonths = 12;
constexpr int kTopBonusBracket = 7;

// The room that x0 == k selects; a room without value counts as nothing.
double roomOf(const Plan &plan, int k) {
    const std::array<const std::optional<double> *, 6> rooms = {&plan.x1, &plan.x2, &plan.x3,
                                                                &plan.x4, &plan.x5, &plan.x6};
    return rooms[k - 1]->value_or(0);
}

// The tax that the plan's bonus adds to the tax already borne by the bonuses
// paid before, Bk - xk; nianshui is left alone when x0 names no bracket.
void bonusTax(Plan &plan) {
    if (!plan.x0)
        return;
    for (int k = 1; k < kTopBonusBracket; ++k) {
        if (*plan.x0 != k)
            continue;
        if (!(plan.jiangjin1 > 0)) {
            plan.nianshui = 0.0;
            return;
        }
        const Bracket &row = bonusBracketRow(k);
        double tax = ((plan.jiangjin1 * plan.shuilv1) +
                      ((row.upper - roomOf(plan, k)) * (plan.shuilv1 - row.rate))) -
                     plan.susuanlv1;
        // Bracket 1 has no quick deduction to add back; adding 0 would turn -0 into +0.
        if (k != 1)
            tax = tax + row.quickDeduction;
        plan.nianshui = tax;
        return;
    }
    // Above the top bound the paid bonuses already bear the top rate, so the
    // plan's bonus is taxed on its own at that rate.
    if (*plan.x0 == kTopBonusBracket)
        plan.nianshui = plan.jiangjin1 > 0 ? plan.jiangjin1 * plan.shuilv1 : 0.0;
}

} // namespace

void rate(Plan &plan, Fields &fields) {
    // Only a whole number of months from 1 to 12 makes wage months; any
    // other value leaves the wage fields alone and the month taxes empty.
    std::optional<int> wageMonths;
    for (int n = kMonths; n >= 1; --n)
        if (plan.yuefenshu == n)
            wageMonths = n;

    std::array<std::optional<double>, kMonths> monthTax{};
    if (wageMonths) {
        const int firstWageMonth = kMonths + 1 - *wageMonths;
        for (int month = 1; month <= kMonths; ++month)
            writeAmount(fields, field::wage(month), month < firstWageMonth ? 0.0 : plan.yuexin);
        // Neither rounded nor clamped at zero: the rate given is trusted.
        const double wageTax = ((plan.yuexin - kMonthlyAllowance) * plan.shuilv) - plan.susuanlv;
        for (int month = 1; month <= kMonths; ++month)
            monthTax[month - 1] = month < firstWageMonth ? 0.0 : wageTax;
    }
    for (int month = 1; month <= kMonths; ++month)
        writeAmount(fields, field::monthTax(month), monthTax[month - 1]);

    writeAmount(fields, field::kPlanBonus, plan.jiangjin1);
    bonusTax(plan);

    // One term at a time, January first and the bonus tax last; the first
    // term that holds a value starts the sum, so a lone -0 stays -0.
    std::optional<double> total;
    const auto add = [&total](const std::optional<double> &term) {
        if (term)
            total = total ? *total + *term : *term;
    };
    for (const auto &tax : monthTax)
        add(tax);
    add(plan.nianshui);
    plan.totalshui = total.value_or(0);

    writeAmount(fields, field::kPlanBonusTax, plan.nianshui);
    writeAmount(fields, field::kTotalTax, plan.totalshui);
}

} // namespace tovanic
