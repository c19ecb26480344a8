#pragma once

#include "core/cents_engine/cents.h"
#include "core/cents_engine/optimal_split.h"
#include "core/cents_engine/schedule.h"

#include <optional>

namespace tovanic::payroll {

using cents::Cents;
using cents::kMaxCents;

// One row of the payroll in cents, ready to pay.
struct CentsPlan {
    Cents wage = 0;         // 月薪
    int centMoreMonths = 0; // 多一分月数: the first months left paid one cent more
    Cents centMoreWageTax =
        0;              // 多一分月税, the tax of wage + 1 cent (wageTax when no month gets it)
    Cents wageTax = 0;  // 月税, the tax of wage
    Cents bonus = 0;    // 一次性奖金
    Cents bonusTax = 0; // 奖金税, what the bonus adds to the tax of the bonuses paid
    Cents total = 0;    // 总税
    Cents paidBonusTax = 0; // 已扣税
    Cents allWageTotal = 0; // 全按月薪总税
    Cents saving = 0;       // 节税, allWageTotal - total
};

// The row of a chosen split under a monthly schedule, beside the all-wage
// plan of the same pay.
CentsPlan rowOfSplit(const cents::Schedule &schedule, const cents::Split &chosen, Cents pay,
                     int months, Cents paidBonuses);

// The plan of least 总税 to the cent for pay S, m months left and bonuses
// already paid P (amounts from 0 to kMaxCents, m from 1 to 12) under the
// schedule of September 2011. Where several bonuses cost that least, the
// window's (its unrounded bonus to the nearest cent) if it is one of them,
// otherwise the smallest. The all-wage plan is one of those tried, so 节税 is
// never below 0.
std::optional<CentsPlan> planInCents(Cents pay, int months, Cents paidBonuses);

} // namespace tovanic::payroll
