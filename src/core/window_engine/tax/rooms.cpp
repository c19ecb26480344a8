#include "core/window_engine/tax/rooms.h"

#include "core/window_engine/tax/brackets_2011.h"

namespace tovanic {

namespace {

// y2 to y5 for x0 = 1 to 5: the own bracket's room plus these widths. y2 is
// the room to the top of bonus bracket 2, or of bracket 3 when P is in it.
constexpr double kNotSet = Rooms::kUnset;
constexpr int kLastBracketWithUpperRooms = 5;
// clang-format off
constexpr std::array<std::array<double, 4>, kLastBracketWithUpperRooms> kUpperRoomWidths = {{
    //  y2       y3       y4       y5
    {36000,   90000,   402000,  642000},  // x0 = 1
    {0,       54000,   366000,  606000},  // x0 = 2
    {0,       0,       312000,  552000},  // x0 = 3
    {kNotSet, kNotSet, 0,       240000},  // x0 = 4
    {kNotSet, kNotSet, kNotSet, 0},       // x0 = 5
}};
// clang-format on

} // namespace

Rooms placeBonuses(double P) {
    Rooms rooms;
    // Seven tests, each on its own; bracket 1 starts at 0 inclusive and a
    // bound belongs to the lower bracket, so at most one holds.
    for (int k = 1; k <= kTopBonusBracket; ++k) {
        const Bracket &row = bonusBracketRow(k);
        if ((k == 1 ? P >= 0 : P > row.lower) && P <= row.upper) {
            rooms.x0 = k;
            if (k < kTopBonusBracket)
                rooms.x[k] = row.upper - P;
        }
    }

    // The room of the own bracket plus the widths of the brackets above it.
    if (rooms.x0 >= 1 && rooms.x0 <= kLastBracketWithUpperRooms) {
        const auto &widths = kUpperRoomWidths[rooms.x0 - 1];
        for (int k = 2; k <= 5; ++k)
            rooms.y[k] = widths[k - 2] + rooms.ownRoom(); // not set stays NaN
    }
    return rooms;
}

double paidBonuses(const Rooms &rooms, double P) {
    if (rooms.x0 >= 1 && rooms.x0 < kTopBonusBracket)
        return bonusBracketRow(rooms.x0).upper - rooms.x[rooms.x0];
    return P;
}

} // namespace tovanic
