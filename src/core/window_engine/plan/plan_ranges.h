#pragma once

#include "core/window_engine/tax/rooms.h"

#include <array>

namespace tovanic {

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
