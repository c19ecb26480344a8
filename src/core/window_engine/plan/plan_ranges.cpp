#include "core/window_engine/plan/plan_ranges.h"

#include "core/window_engine/tax/brackets_2011.h"

#include <algorithm>
#include <array>

namespace tovanic {

namespace {

// Every term is worked out in doubles in the order written: x and / before
// + and -, otherwise left to right, so "w x m + room" is (w x m) + room.

// A room of the paid bonuses as a table names it: x1 to x6, y2 to y5.
enum Room { x1 = 1, x2, x3, x4, x5, x6, y2 = 12, y3, y4, y5 };
constexpr double room(const Rooms &rooms, Room name) {
    return name < y2 ? rooms.x[name] : rooms.y[name - y2 + 2];
}

template <int... k> constexpr unsigned in = ((1u << k) | ...);

template <int value> double k(const PlanCase &) {
    return value;
}

// A rate given in percent: 3 / 100.0 is the same double as 0.03.
template <int percent> double rate(const PlanCase &) {
    return percent / 100.0;
}
static_assert(3 / 100.0 == 0.03 && 5 / 100.0 == 0.05 && 10 / 100.0 == 0.1 && 15 / 100.0 == 0.15 &&
              20 / 100.0 == 0.2 && 25 / 100.0 == 0.25 && 30 / 100.0 == 0.3 && 35 / 100.0 == 0.35 &&
              45 / 100.0 == 0.45);

// w x m
template <int w> double perMonth(const PlanCase &c) {
    return w * c.m;
}

// w x m + room
template <int w, Room name> double perMonthPlus(const PlanCase &c) {
    return w * c.m + room(c.rooms, name);
}

// The pay at which two plans cost the same, less the room:
// E = m x ((a x m + b) / (r x m)) and E' = (m x (a x m + b)) / (r x m),
// with the rate r given in percent.
template <int a, int b, int r> double E(const PlanCase &c) {
    return c.m * ((a * c.m + b) / (rate<r>(c) * c.m));
}
template <int a, int b, int r> double Eprime(const PlanCase &c) {
    return (c.m * (a * c.m + b)) / (rate<r>(c) * c.m);
}

// A break-even bound: the lower plan keeps the last 0.1 above the tie.
template <int a, int b, int r, Room name> double breakEven(const PlanCase &c) {
    return E<a, b, r>(c) + room(c.rooms, name) + 0.1;
}

// The two orders of E differ in the last bit for some m; a range whose
// lower neighbour ends at E takes the smaller of the two so that no pay falls
// between them.
template <int a, int b, int r, Room name> double breakEvenSeam(const PlanCase &c) {
    return std::min(E<a, b, r>(c), Eprime<a, b, r>(c)) + room(c.rooms, name) + 0.1;
}

// w x m + 0.1 and w x m + room + 0.1: the wage reaches just past w so that
// the range above, which starts at w x m, takes over there.
template <int w> double perMonthTenth(const PlanCase &c) {
    return w * c.m + 0.1;
}
template <int w, Room name> double perMonthPlusTenth(const PlanCase &c) {
    return w * c.m + room(c.rooms, name) + 0.1;
}

// 8000 x m + 36000 + x1: wage 8000 and the bonus at the top of bracket 2.
double wage8000TopOfBracket2(const PlanCase &c) {
    return 8000 * c.m + 36000 + c.rooms.x[1];
}

// Ranges 10 and 12 end at (8000 x m + 36000) + x1 but y2 is 36000 + x1; the
// lower bound takes the smaller of the two roundings so that no pay falls
// between them.
double range13Lower(const PlanCase &c) {
    const double fromY2 = 8000 * c.m + c.rooms.y[2];
    return c.rooms.x0 == 1 ? std::min(fromY2, wage8000TopOfBracket2(c)) : fromY2;
}

// S / m
double share(const PlanCase &c) {
    return c.S / c.m;
}

// (S - room) / m
template <Room name> double shareBeside(const PlanCase &c) {
    return (c.S - room(c.rooms, name)) / c.m;
}

// S - w x m
template <int w> double restAbove(const PlanCase &c) {
    return c.S - w * c.m;
}

template <Room name> double roomOf(const PlanCase &c) {
    return room(c.rooms, name);
}

// Range 15's bonus y2 tops bonus bracket 2, or fills bracket 3 when P is in it.
double range15BonusRate(const PlanCase &c) {
    return c.rooms.x0 == 3 ? 0.2 : 0.1;
}
double range15BonusDeduction(const PlanCase &c) {
    return c.rooms.x0 == 3 ? 555 : 105;
}

constexpr PlanTerm kNoBound = nullptr;

} // namespace

// Each row: number, the brackets x0 it holds for, months, S above, S up to,
// then yuexin, shuilv, susuanlv, jiangjin1, shuilv1, susuanlv1.
// clang-format off
const std::array<PlanRange, 46> kPlanRanges = {{
    {1, kAnyBracket, 1, 12, kNoBound, perMonth<3500>,
        share, k<0>, k<0>, k<0>, k<0>, k<0>},
    {2, kAnyBracket, 1, 12, perMonth<3500>, perMonth<5000>,
        share, rate<3>, k<0>, k<0>, k<0>, k<0>},
    {3, in<1>, 1, 12, perMonth<5000>, perMonthPlus<5000, x1>,
        k<5000>, rate<3>, k<0>, restAbove<5000>, rate<3>, k<0>},
    {4, in<1>, 1, 12, perMonthPlus<5000, x1>, perMonthPlus<8000, x1>,
        shareBeside<x1>, rate<10>, k<105>, roomOf<x1>, rate<3>, k<0>},
    {5, in<2, 3, 4, 5, 6, 7>, 1, 12, perMonth<5000>, perMonth<8000>,
        share, rate<10>, k<105>, k<0>, k<0>, k<0>},
    {6, in<1>, 1, 2, perMonthPlus<8000, x1>, perMonthPlusTenth<12500, x1>,
        shareBeside<x1>, rate<20>, k<555>, roomOf<x1>, rate<3>, k<0>},
    {7, in<3, 4, 5, 6, 7>, 1, 12, perMonth<8000>, perMonthTenth<12500>,
        share, rate<20>, k<555>, k<0>, k<0>, k<0>},
    {8, in<1>, 1, 2, perMonthPlus<12500, x1>, breakEven<1425, 1155, 15, x1>,
        shareBeside<x1>, rate<25>, k<1005>, roomOf<x1>, rate<3>, k<0>},
    {9, in<1>, 3, 12, perMonthPlus<8000, x1>, breakEven<800, 1155, 10, x1>,
        shareBeside<x1>, rate<20>, k<555>, roomOf<x1>, rate<3>, k<0>},
    {10, in<1>, 1, 2, breakEven<1425, 1155, 15, x1>, wage8000TopOfBracket2,
        k<8000>, rate<10>, k<105>, restAbove<8000>, rate<10>, k<105>},
    {11, in<2>, 1, 12, perMonth<8000>, perMonthPlus<8000, x2>,
        k<8000>, rate<10>, k<105>, restAbove<8000>, rate<10>, k<105>},
    {12, in<1>, 3, 12, breakEven<800, 1155, 10, x1>, wage8000TopOfBracket2,
        k<8000>, rate<10>, k<105>, restAbove<8000>, rate<10>, k<105>},
    {13, in<1, 2>, 1, 12, range13Lower, perMonthPlus<12500, y2>,
        shareBeside<y2>, rate<20>, k<555>, roomOf<y2>, rate<10>, k<105>},
    {14, in<3>, 1, 12, perMonth<12500>, perMonthPlus<12500, x3>,
        k<12500>, rate<20>, k<555>, restAbove<12500>, rate<20>, k<555>},
    {15, in<1, 2, 3>, 1, 12, perMonthPlus<12500, y2>, perMonthPlus<38500, y2>,
        shareBeside<y2>, rate<25>, k<1005>, roomOf<y2>, range15BonusRate, range15BonusDeduction},
    {16, in<4, 5, 6, 7>, 1, 12, perMonth<12500>, perMonth<38500>,
        share, rate<25>, k<1005>, k<0>, k<0>, k<0>},
    {17, in<4>, 1, 12, perMonth<38500>, perMonthPlus<38500, x4>,
        k<38500>, rate<25>, k<1005>, restAbove<38500>, rate<25>, k<1005>},
    {18, in<1, 2>, 1, 2, perMonthPlus<38500, y2>, perMonthPlus<58500, y2>,
        shareBeside<y2>, rate<30>, k<2755>, roomOf<y2>, rate<10>, k<105>},
    {19, in<5, 6, 7>, 1, 12, perMonth<38500>, perMonth<58500>,
        share, rate<30>, k<2755>, k<0>, k<0>, k<0>},
    {20, in<1, 2>, 1, 2, perMonthPlus<58500, y2>, breakEven<4850, 2250, 10, y2>,
        shareBeside<y2>, rate<35>, k<5505>, roomOf<y2>, rate<10>, k<105>},
    {21, in<5>, 1, 12, perMonth<58500>, perMonthPlus<58500, x5>,
        k<58500>, rate<30>, k<2755>, restAbove<58500>, rate<30>, k<2755>},
    {22, in<1, 2>, 3, 12, perMonthPlus<38500, y2>, breakEven<1925, 2250, 5, y2>,
        shareBeside<y2>, rate<30>, k<2755>, roomOf<y2>, rate<10>, k<105>},
    {23, in<1, 2>, 3, 12, breakEvenSeam<1925, 2250, 5, y2>, perMonthPlus<38500, y3>,
        shareBeside<y3>, rate<25>, k<1005>, roomOf<y3>, rate<20>, k<555>},
    {24, in<1, 2>, 1, 2, breakEven<4850, 2250, 10, y2>, perMonthPlus<38500, y3>,
        shareBeside<y3>, rate<25>, k<1005>, roomOf<y3>, rate<20>, k<555>},
    {25, in<1, 2, 3>, 1, 4, perMonthPlus<38500, y3>, perMonthPlus<58500, y3>,
        shareBeside<y3>, rate<30>, k<2755>, roomOf<y3>, rate<20>, k<555>},
    {26, in<1, 2, 3>, 1, 1, perMonthPlus<58500, y3>, perMonthPlus<83500, y3>,
        shareBeside<y3>, rate<35>, k<5505>, roomOf<y3>, rate<20>, k<555>},
    {27, in<1, 2, 3>, 1, 1, perMonthPlus<83500, y3>, breakEven<13200, 4950, 20, y3>,
        shareBeside<y3>, rate<45>, k<13505>, roomOf<y3>, rate<20>, k<555>},
    {28, in<1, 2, 3>, 2, 4, perMonthPlus<58500, y3>, breakEven<4850, 4950, 10, y3>,
        shareBeside<y3>, rate<35>, k<5505>, roomOf<y3>, rate<20>, k<555>},
    {29, in<1, 2, 3>, 5, 12, perMonthPlus<38500, y3>, breakEven<1925, 4950, 5, y3>,
        shareBeside<y3>, rate<30>, k<2755>, roomOf<y3>, rate<20>, k<555>},
    {30, in<1, 2, 3>, 1, 1, breakEven<13200, 4950, 20, y3>, perMonthPlus<38500, y4>,
        k<38500>, rate<25>, k<1005>, restAbove<38500>, rate<25>, k<1005>},
    {31, in<1, 2, 3>, 2, 4, breakEven<4850, 4950, 10, y3>, perMonthPlus<38500, y4>,
        k<38500>, rate<25>, k<1005>, restAbove<38500>, rate<25>, k<1005>},
    {32, in<1, 2, 3>, 5, 12, breakEven<1925, 4950, 5, y3>, perMonthPlus<38500, y4>,
        k<38500>, rate<25>, k<1005>, restAbove<38500>, rate<25>, k<1005>},
    {33, in<1, 2, 3, 4>, 1, 12, perMonthPlus<38500, y4>, perMonthPlus<58500, y4>,
        shareBeside<y4>, rate<30>, k<2755>, roomOf<y4>, rate<25>, k<1005>},
    {34, in<1, 2, 3, 4>, 1, 12, perMonthPlus<58500, y4>, perMonthPlus<83500, y4>,
        shareBeside<y4>, rate<35>, k<5505>, roomOf<y4>, rate<25>, k<1005>},
    {35, in<1, 2, 3, 4>, 1, 6, perMonthPlus<83500, y4>, breakEven<11275, 19250, 15, y4>,
        shareBeside<y4>, rate<45>, k<13505>, roomOf<y4>, rate<25>, k<1005>},
    {36, in<1, 2, 3, 4>, 7, 12, perMonthPlus<83500, y4>, breakEven<8350, 7250, 10, y4>,
        shareBeside<y4>, rate<45>, k<13505>, roomOf<y4>, rate<25>, k<1005>},
    {37, in<1, 2, 3, 4>, 1, 6, breakEven<11275, 19250, 15, y4>, perMonthPlus<58500, y5>,
        k<58500>, rate<30>, k<2755>, restAbove<58500>, rate<30>, k<2755>},
    {38, in<1, 2, 3, 4>, 1, 6, perMonthPlus<58500, y5>, perMonthPlus<83500, y5>,
        shareBeside<y5>, rate<35>, k<5505>, roomOf<y5>, rate<30>, k<2755>},
    {39, in<5>, 1, 12, perMonthPlus<58500, x5>, perMonthPlus<83500, x5>,
        shareBeside<x5>, rate<35>, k<5505>, roomOf<x5>, rate<30>, k<2755>},
    {40, in<1, 2, 3, 4>, 7, 12, breakEvenSeam<8350, 7250, 10, y4>, perMonthPlus<83500, y5>,
        shareBeside<y5>, rate<35>, k<5505>, roomOf<y5>, rate<30>, k<2755>},
    {41, in<1, 2, 3, 4, 5>, 1, 12, perMonthPlus<83500, y5>, kNoBound,
        shareBeside<y5>, rate<45>, k<13505>, roomOf<y5>, rate<30>, k<2755>},
    // Bonuses already paid in bonus bracket 6: the bonus fills its room at 0.35
    // while the wage is at 0.35 too, and stays there once the wage reaches 0.45.
    {42, in<6>, 1, 12, perMonth<58500>, perMonthPlus<58500, x6>,
        k<58500>, rate<35>, k<5505>, restAbove<58500>, rate<35>, k<5505>},
    {43, in<6>, 1, 12, perMonthPlus<58500, x6>, perMonthPlus<83500, x6>,
        shareBeside<x6>, rate<35>, k<5505>, roomOf<x6>, rate<35>, k<5505>},
    {44, in<6>, 1, 12, perMonthPlus<83500, x6>, kNoBound,
        shareBeside<x6>, rate<45>, k<13505>, roomOf<x6>, rate<35>, k<5505>},
    // In bonus bracket 7 any bonus costs the top rate: all of the pay is wage.
    {45, in<7>, 1, 12, perMonth<58500>, perMonth<83500>,
        share, rate<35>, k<5505>, k<0>, k<0>, k<0>},
    {46, in<7>, 1, 12, perMonth<83500>, kNoBound,
        share, rate<45>, k<13505>, k<0>, k<0>, k<0>},
}};
// clang-format on

bool holds(const PlanRange &range, const PlanCase &planCase) {
    const bool bracketHolds = range.brackets == kAnyBracket ||
                              (planCase.rooms.x0 >= 1 && planCase.rooms.x0 <= kTopBonusBracket &&
                               (range.brackets >> planCase.rooms.x0) & 1u);
    if (!bracketHolds)
        return false;
    if (planCase.m < range.firstMonth || planCase.m > range.lastMonth)
        return false;
    const double S = planCase.S;
    if (range.lower ? !(S > range.lower(planCase)) : !(S >= 0))
        return false;
    return !range.upper || S <= range.upper(planCase);
}

PlanValues planValues(const PlanRange &range, const PlanCase &planCase) {
    // Set in column order, yuexin first.
    PlanValues values;
    values.yuexin = range.yuexin(planCase);
    values.shuilv = range.shuilv(planCase);
    values.susuanlv = range.susuanlv(planCase);
    values.jiangjin1 = range.jiangjin1(planCase);
    values.shuilv1 = range.shuilv1(planCase);
    values.susuanlv1 = range.susuanlv1(planCase);
    return values;
}

} // namespace tovanic
