#pragma once

#include "core/window_engine/tax/rooms.h"

#include <optional>

namespace tovanic {

// One annual plan: m equal monthly wages in the last m months of the year and
// one one-time bonus, and where the bonuses already paid this year stand in
// the bonus brackets.
struct Plan {
    double yuexin = 0;    // monthly wage of each month left
    double shuilv = 0;    // rate of the wage bracket holding yuexin
    double susuanlv = 0;  // its quick deduction
    double yuefenshu = 0; // months left, the last ones of the year
    double jiangjin1 = 0; // the plan's one-time bonus
    double shuilv1 = 0;   // rate of the bonus bracket holding paid bonuses + jiangjin1
    double susuanlv1 = 0; // its quick deduction
    Rooms rooms;          // x0 to x6 (and y2 to y5) of the bonuses already paid
    // The tax the bonus adds, as it comes in: kept when x0 names no bracket.
    std::optional<double> nianshui;
};

} // namespace tovanic
