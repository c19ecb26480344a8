#pragma once

#include <optional>

namespace tovanic {

// One annual plan: m equal monthly wages in the last m months of the year and
// one one-time bonus, and where the bonuses already paid this year stand in
// the bonus brackets. An empty optional is a value that holds no value.
struct Plan {
    double yuexin = 0;    // monthly wage of each month left
    double shuilv = 0;    // rate of the wage bracket holding yuexin
    double susuanlv = 0;  // its quick deduction
    double yuefenshu = 0; // months left, the last ones of the year
    double jiangjin1 = 0; // the plan's one-time bonus
    double shuilv1 = 0;   // rate of the bonus bracket holding paid bonuses + jiangjin1
    double susuanlv1 = 0; // its quick deduction
    // Bonus bracket of the bonuses already paid, and the room left in it:
    // xk for k == x0 is the bracket's upper bound less the paid bonuses, the
    // others are 0.
    std::optional<double> x0;
    std::optional<double> x1;
    std::optional<double> x2;
    std::optional<double> x3;
    std::optional<double> x4;
    std::optional<double> x5;
    std::optional<double> nianshui; // tax the bonus adds; kept when x0 matches no bracket
    double totalshui = 0;           // the twelve month taxes plus nianshui
    std::optional<double> x6;       // room in bonus bracket 6
};

} // namespace tovanic
