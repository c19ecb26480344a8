#include "core/window_engine/sheet/rate.h"

#include "core/window_engine/tax/bonus_tax.h"
#include "core/window_engine/tax/brackets_2011.h"

namespace tovanic {

namespace {
constexpr int kMonths = 12;
} // namespace

PlanSheet rate(const Plan &plan) {
    PlanSheet sheet;
    // Only a whole number of months from 1 to 12 makes wage months; any
    // other value leaves the wage fields alone and the month taxes empty.
    for (int n = kMonths; n >= 1; --n) {
        if (plan.yuefenshu != n)
            continue;
        // Neither rounded nor clamped at zero: the rate given is trusted.
        const double wageTax = ((plan.yuexin - kMonthlyAllowance) * plan.shuilv) - plan.susuanlv;
        for (int month = 1; month <= kMonths; ++month) {
            const bool wageMonth = month > kMonths - n;
            sheet.wages[month - 1] = wageMonth ? plan.yuexin : 0.0;
            sheet.monthTaxes[month - 1] = wageMonth ? wageTax : 0.0;
        }
    }

    sheet.bonus = plan.jiangjin1;
    const auto added = addedBonusTax(plan.jiangjin1, plan.shuilv1, plan.susuanlv1, plan.rooms.x0,
                                     plan.rooms.ownRoom());
    sheet.bonusTax = added ? added : plan.nianshui;

    // One term at a time, January first and the bonus tax last; the first
    // term that holds a value starts the sum, so a lone -0 stays -0.
    std::optional<double> total;
    const auto add = [&total](const std::optional<double> &term) {
        if (term)
            total = total ? *total + *term : *term;
    };
    for (const auto &tax : sheet.monthTaxes)
        add(tax);
    add(sheet.bonusTax);
    sheet.total = total.value_or(0);
    return sheet;
}

} // namespace tovanic
