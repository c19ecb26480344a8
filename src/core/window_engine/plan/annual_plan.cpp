#include "core/window_engine/plan/annual_plan.h"

#include "core/window_engine/tax/bonus_tax.h"

namespace tovanic {

std::optional<int> monthCount(double amount) {
    for (int n = 1; n <= 12; ++n)
        if (amount == n)
            return n;
    return std::nullopt;
}

AnnualPlan planFor(double S, int m, double P) {
    // Negative bonuses already paid count as none paid, like a negative pay.
    if (P < 0)
        P = 0;
    if (S < 0)
        S = 0;

    AnnualPlan plan;
    plan.months = m;
    plan.rooms = placeBonuses(P);
    // Every range is tested, each on its own; the last one that holds is the plan.
    forEachHoldingRange(PlanCase{S, double(m), plan.rooms},
                        [&plan](int number, const PlanValues &values) {
                            plan.range = number;
                            plan.values = values;
                        });
    if (plan.range != 0) {
        const PlanValues &v = plan.values;
        plan.sheet = rate(Plan{v.yuexin, v.shuilv, v.susuanlv, double(m), v.jiangjin1, v.shuilv1,
                               v.susuanlv1, plan.rooms, std::nullopt});
    }
    plan.paidBonuses = paidBonuses(plan.rooms, P);
    plan.paidBonusTax = jiangjinshui(plan.paidBonuses);
    return plan;
}

std::optional<double> planBonus(double S, int m, double P) {
    if (P < 0)
        P = 0;
    if (S < 0)
        S = 0;
    const PlanCase planCase{S, double(m), placeBonuses(P)};
    // The last range that holds is the first that holds from the end.
    for (auto range = kPlanRanges.rbegin(); range != kPlanRanges.rend(); ++range)
        if (holds(*range, planCase))
            return planValues(*range, planCase).jiangjin1;
    return std::nullopt;
}

} // namespace tovanic
