/*
 * Turns the pay, months left and paid bonuses on the sheet into a plan. The inputs are normalised
 * first, then each range that holds overwrites one shared Plan and has rate write it out. The tax
 * on the bonuses already paid comes last.
 */
#include "core/plan/annual_plan.h"

#include "core/plan/plan_ranges.h"
#include "core/sheet/rate.h"
#include "core/tax/bonus_tax.h"

namespace tovanic {

namespace {

bool isMonthCount(double m) {
    // The exact comparison turns down 2.5 and NaN alike.
    for (int n = 1; n <= 12; ++n)
        if (m == n)
            return true;
    return false;
}

} // namespace

void annualPlanCommand(Fields &fields) {
    double m = readAmount(fields, field::kMonthsLeft);
    if (!isMonthCount(m)) {
        m = 12;
        writeAmount(fields, field::kMonthsLeft, m);
    }
    // Negative bonuses already paid count as none paid, like a negative pay.
    double P = readAmount(fields, field::kPaidBonuses);
    if (P < 0)
        P = 0;
    double S = readAmount(fields, field::kPay);
    if (S < 0)
        S = 0;

    const PlanCase planCase{S, m, placeBonuses(P)};
    const Rooms &rooms = planCase.rooms;

    // When no range holds, as for a NaN pay, rate never runs and these zeros stay.
    for (int month = 1; month <= 12; ++month)
        writeAmount(fields, field::wage(month), 0.0);

    Plan plan;
    plan.yuefenshu = m;
    plan.x0 = rooms.x0;
    plan.x1 = rooms.x1;
    plan.x2 = rooms.x2;
    plan.x3 = rooms.x3;
    plan.x4 = rooms.x4;
    plan.x5 = rooms.x5;
    plan.x6 = rooms.x6;
    // Every range that holds writes its plan; the last one stays on the sheet.
    forEachHoldingRange(planCase, [&](int, const PlanValues &values) {
        plan.yuexin = values.yuexin;
        plan.shuilv = values.shuilv;
        plan.susuanlv = values.susuanlv;
        plan.jiangjin1 = values.jiangjin1;
        plan.shuilv1 = values.shuilv1;
        plan.susuanlv1 = values.susuanlv1;
        rate(plan, fields);
    });

    // jiangjinshui takes its amount by reference and may set it to 0, hence the named variable.
    double paid = paidBonuses(rooms, P);
    jiangjinshui(paid, fields);
}

} // namespace tovanic
