#pragma once

#include <cstdint>
#include <optional>

namespace tovanic::payroll {

// An amount in whole cents (1 yuan = 100).
using Cents = std::int64_t;

// The largest amount a file may hold in cents mode: twelve digits of yuan keep
// every product and sum of the tax rules well inside 64 bits, and the double
// the planner takes still tells the cents apart.
inline constexpr Cents kMaxCents = 99'999'999'999'999;

// The monthly wage tax of a wage of 0 or more, worked out exactly and rounded
// half up to the cent.
Cents wageTaxCents(Cents wage);

// The one-time bonus tax of an amount of 0 or more, worked out exactly and
// rounded half up to the cent.
Cents bonusTaxCents(Cents bonus);

// The whole number of cents nearest to an amount of 0 or more (half a cent
// rounds up), from the exact value of the double: amount * 100 would round
// before the cents are chosen. Anything not above 0 gives 0.
Cents nearestCent(double amount);

// One row of the payroll in cents, ready to pay.
struct CentsPlan {
    Cents wage = 0;         // 月薪
    int centMoreMonths = 0; // 多一分月数: the first months left paid one cent more
    Cents centMoreWageTax = 0; // 多一分月税, the tax of wage + 1 cent (wageTax when no month gets it)
    Cents wageTax = 0;      // 月税, the tax of wage
    Cents bonus = 0;        // 一次性奖金
    Cents bonusTax = 0;     // 奖金税, what the bonus adds to the tax of the bonuses paid
    Cents total = 0;        // 总税
    Cents paidBonusTax = 0; // 已扣税
    Cents allWageTotal = 0; // 全按月薪总税
    Cents saving = 0;       // 节税, allWageTotal - total
};

// The plan of the window for pay S, m months left and bonuses already paid P
// (all of 0 or more, amounts at most kMaxCents, m from 1 to 12), turned into
// cents. None when the window's planner gives no plan.
std::optional<CentsPlan> planInCents(Cents pay, int months, Cents paidBonuses);

} // namespace tovanic::payroll
