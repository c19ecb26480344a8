#pragma once

#include <array>
#include <limits>

namespace tovanic {

// Where the bonuses already paid this year (P, taken as 0 when negative)
// stand in the bonus brackets.
struct Rooms {
    int x0 = 0; // bonus bracket 1 to 7 that holds P; 0: none
    // x[k], k = 1 to 6: the room left in bracket k, its upper bound less P,
    // for k == x0; 0 for the others. Bracket 7 has no room; x[0] is unused.
    std::array<double, 7> x{};
    // y[k], k = 2 to 5: the bonus that takes P to the top of bonus bracket k
    // (y[2] tops bracket 3 when x0 == 3). NaN where x0 leaves it unset, so that
    // a bound made from it holds for no pay; y[0] and y[1] are unused.
    static constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();
    std::array<double, 6> y = {kUnset, kUnset, kUnset, kUnset, kUnset, kUnset};

    // The room of the bracket x0 names; 0 when it names none with a room.
    double ownRoom() const { return x0 >= 1 && x0 < int(x.size()) ? x[x0] : 0; }
};

// Places P (0 or more) in its bonus bracket and works out every room.
Rooms placeBonuses(double P);

// The paid bonuses as the closing bonus-tax step takes them: worked back from
// the room (18000 - x1, ..., 960000 - x6), or P itself above the top bound.
double paidBonuses(const Rooms &rooms, double P);

} // namespace tovanic
