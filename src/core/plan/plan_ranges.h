#pragma once

#include <array>
#include <limits>

namespace tovanic {

// Where the bonuses already paid this year (P, taken as 0 when negative)
// stand in the bonus brackets.
struct Rooms {
    int x0 = 0; // bonus bracket 1 to 7 that holds P
    // Room left in the bracket of x0: xk for k == x0 is its upper bound less
    // P; the others are 0. Bracket 7 has no room.
    double x1 = 0, x2 = 0, x3 = 0, x4 = 0, x5 = 0, x6 = 0;
    // The bonus that takes P to the top of bonus bracket 2 (3 when x0 == 3),
    // 3, 4 and 5. NaN where x0 leaves it unset, so that a bound made from it
    // holds for no pay.
    static constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();
    double y2 = kUnset, y3 = kUnset, y4 = kUnset, y5 = kUnset;
};

// Places P (0 or more) in its bonus bracket and works out every room.
Rooms placeBonuses(double P);

// The paid bonuses as the closing bonus-tax call takes them: worked back from
// the room (18000 - x1, ..., 960000 - x6), or P itself above the top bound.
double paidBonuses(const Rooms &rooms, double P);

// The inputs of one plan: the pay S (0 or more), the months left m (a whole
// number from 1 to 12) and the rooms of the paid bonuses.
struct PlanCase {
    double S;
    double m;
    Rooms rooms;
};

// The six values a plan range sets.
struct PlanValues {
    double yuexin, shuilv, susuanlv, jiangjin1, shuilv1, susuanlv1;
};

// A bound or a plan value, worked out afresh from the case each time.
using PlanTerm = double (*)(const PlanCase &);

struct PlanRange {
    int number;        // also its place in the order of testing
    unsigned brackets; // bit k set: holds for x0 == k
    int firstMonth;    // holds for m from firstMonth ...
    int lastMonth;     // ... to lastMonth
    PlanTerm lower;    // holds for S above it; none: S >= 0
    PlanTerm upper;    // and S up to and including it; none: no upper bound
    PlanTerm yuexin, shuilv, susuanlv, jiangjin1, shuilv1, susuanlv1;
};

inline constexpr unsigned kAnyBracket = ~0u;

// The plan ranges 1 to 46 in number order.
extern const std::array<PlanRange, 46> kPlanRanges;

bool holds(const PlanRange &range, const PlanCase &planCase);
PlanValues planValues(const PlanRange &range, const PlanCase &planCase);

// Tests every range in number order, each on its own, and hands each one
// that holds to visit(number, values). The last one visited is the plan.
template <class Visit> void forEachHoldingRange(const PlanCase &planCase, Visit &&visit) {
    for (const PlanRange &range : kPlanRanges)
        if (holds(range, planCase))
            visit(range.number, planValues(range, planCase));
}

} // namespace tovanic
