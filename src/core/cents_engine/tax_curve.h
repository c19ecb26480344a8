#pragma once

#include "core/cents_engine/annual_plan_2019.h"
#include "core/cents_engine/cents.h"
#include "core/cents_engine/schedules.h"

#include <vector>

namespace tovanic::cents {

// One point of the curve: the total tax still to pay with that bonus.
struct CurvePoint {
    Cents bonus = 0;
    Cents total = 0;

    friend bool operator==(const CurvePoint &, const CurvePoint &) = default;
};

// Bonuses above `from`, below `to`, that leave less of the bonus after its
// own tax than `from` does: a larger bonus that nets less. `to` is the first
// bonus that nets as much again, or one cent above the pay where none does.
struct DeadZone {
    Cents from = 0;
    Cents to = 0;

    friend bool operator==(const DeadZone &, const DeadZone &) = default;
};

// The total tax of a row against its bonus b, from 0 to the pay still due.
// The total is a plan's 总税 with that bonus: under monthly rules the taxes
// of the months' wages (S - b shared as m wages, the first ones a cent more)
// and what b adds to the tax of the bonuses paid; under the rules of 2019
// yearTax2019 less what was withheld before, here and by other payers. The monthly rules read only
// the pay, the months and the bonuses paid of the inputs.
//
// Between two points the total is linear but for a cent's rounding: the
// points are the cuts where a tax changes its bracket, b = 0 and b = S, the
// bonus at 12 x a bound of the bonus table and one cent above (two points a
// cent apart at the jump), the b where the months' wage meets the allowance
// or the allowance and a wage bound, and under 2019 where the year's taxable
// income meets 0 or an annual bound. Each point's total is exact.
struct TaxCurve {
    std::vector<CurvePoint> points; // by rising bonus, without repeats
    std::vector<DeadZone> deadZones;
    Cents allWageTotal = 0; // the total with no bonus
};

TaxCurve taxCurve(const Rules &rules, const AnnualInputs2019 &in);

// The total of the curve at one bonus from 0 to the pay, exact.
Cents curveTotal(const Rules &rules, const AnnualInputs2019 &in, Cents bonus);

} // namespace tovanic::cents
