/*
 * Splits a double into its integer mantissa and power of two, so the cents are rounded in integers
 * without floating-point error.
 */
#include "core/cents_engine/cents.h"

#include <cmath>

namespace tovanic::cents {

Cents nearestCent(double amount) {
    // Written negated so that NaN also gives 0.
    if (!(amount > 0))
        return 0;
    if (amount > static_cast<double>(kMaxCents) / 100.0 + 1)
        return kMaxCents + 1;
    // amount = mantissa / 2^shift exactly, mantissa below 2^53.
    int exponent = 0;
    const double fraction = std::frexp(amount, &exponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int shift = 53 - exponent;
    const std::uint64_t hundredfold = mantissa * 100; // below 2^60
    if (shift <= 0)
        return static_cast<Cents>(hundredfold << -shift);
    if (shift >= 64)
        return 0; // below a sixteenth of a cent
    const std::uint64_t whole = hundredfold >> shift;
    // The bits shifted out are the fraction of a cent: 0.125 leaves whole 12 and a remainder equal
    // to half, so 13.
    const std::uint64_t remainder = hundredfold & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const auto cents = static_cast<Cents>(whole + (remainder >= half ? 1 : 0));
    // Amounts up to a yuan past the limit get through the first check and are caught here.
    return cents > kMaxCents ? kMaxCents + 1 : cents;
}

} // namespace tovanic::cents
