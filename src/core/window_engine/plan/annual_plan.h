#pragma once

#include "core/window_engine/plan/plan_ranges.h"
#include "core/window_engine/sheet/rate.h"

#include <optional>

namespace tovanic {

// The annual plan of one press of 年 税 计 算, worked out from its three inputs.
struct AnnualPlan {
    int months = 12;                // m, the months left: the last m months of the year
    Rooms rooms;                    // where the bonuses already paid stand in the bonus brackets
    int range = 0;                  // number of the last plan range that holds; 0: none holds
    PlanValues values{};            // the six plan values of that range
    std::optional<PlanSheet> sheet; // what the sheet shows for it; none when no range holds
    double paidBonuses = 0;         // the bonuses already paid, worked back from their room
    double paidBonusTax = 0;        // their one-time bonus tax (已扣税)
};

// The lowest-tax split of the pay still due S into m equal monthly wages and
// one bonus, given the bonuses already paid P. A negative S or P counts as 0;
// m must be a whole number from 1 to 12.
AnnualPlan planFor(double S, int m, double P);

// The bonus of the plan that planFor(S, m, P) works out (its sheet's bonus),
// found without working out the sheet: that of the last range that holds.
// None when no range holds.
std::optional<double> planBonus(double S, int m, double P);

// The months left as the plan takes them: a field holding anything but a
// whole number from 1 to 12 gives none, and the plan then takes 12.
std::optional<int> monthCount(double amount);

} // namespace tovanic
