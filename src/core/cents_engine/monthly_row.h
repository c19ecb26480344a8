#pragma once

#include "core/cents_engine/cents.h"
#include "core/cents_engine/schedules.h"

namespace tovanic::cents {

// The plan of one payroll row under monthly rules, in cents, ready to pay.
struct MonthlyRow {
    Cents wage = 0;            // 月薪, each month's wage
    int centMoreMonths = 0;    // 多一分月数: the first months left paid a cent more
    Cents centMoreWageTax = 0; // 多一分月税: the tax of wage + 1 cent; wageTax if there are none
    Cents wageTax = 0;         // 月税, the tax of wage
    Cents bonus = 0;           // 一次性奖金
    Cents bonusTax = 0;        // 奖金税, what the bonus adds to the tax of those paid
    Cents total = 0;           // 总税
    Cents paidBonusTax = 0;    // 已扣税, the tax of the bonuses paid before
    Cents allWageTotal = 0;    // 全按月薪总税, the total of the pay as wages alone
    Cents saving = 0;          // 节税, allWageTotal - total
};

// The plan of least 总税 to the cent for pay S, m months left and bonuses
// already paid P (amounts from 0 to kMaxCents, m from 1 to 12) under monthly
// rules. Where several bonuses cost that least, the one the rules' tie
// preference takes. The all-wage plan is one of those tried, so 节税 is never
// below 0.
MonthlyRow planMonthlyRow(const Rules &rules, Cents pay, int months, Cents paidBonuses);

} // namespace tovanic::cents
