#pragma once

#include <cstdint>

namespace tovanic::cents {

// An amount of money in whole cents (1 yuan = 100 cents).
using Cents = std::int64_t;

// The largest amount that may enter the cents engine: twelve digits of yuan.
// Every product and sum the tax rules form of such amounts (an amount times a
// rate below 100 %, twelve months of taxes) stays far inside 64 bits, so the
// arithmetic needs no overflow checks of its own; amounts are checked against
// this where they are read.
inline constexpr Cents kMaxCents = 99'999'999'999'999;

// The whole number of cents nearest to an amount of hundredths of a cent,
// half a cent rounding up (towards plus infinity).
constexpr Cents roundHundredths(std::int64_t hundredths) {
    // floor((hundredths + 50) / 100), in unsigned division, which is cheaper.
    const std::int64_t shifted = hundredths + 50;
    if (shifted >= 0)
        return static_cast<Cents>(static_cast<std::uint64_t>(shifted) / 100);
    return -static_cast<Cents>((static_cast<std::uint64_t>(-shifted) + 99) / 100);
}

// The whole number of cents nearest to an amount of 0 or more given as a
// double (half a cent rounds up), from the exact value of the double:
// amount * 100 would round before the cents are chosen. Anything not above 0
// gives 0; anything beyond kMaxCents gives kMaxCents + 1.
Cents nearestCent(double amount);

} // namespace tovanic::cents
