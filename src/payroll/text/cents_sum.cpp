/*
 * Adds cents into a 128-bit two's complement number kept as two 64-bit halves, and writes it as
 * text with two decimals.
 */
#include "payroll/text/cents_sum.h"

namespace tovanic::payroll {

void CentsSum::add(Cents amount) {
    const auto bits = static_cast<std::uint64_t>(amount);
    const std::uint64_t low = low_ + bits;
    // A negative amount is sign-extended with a high half of -1, and a wrapped low half carries 1:
    // 5 plus -3 gives low 2 and high -1 + 1 = 0.
    high_ += (amount < 0 ? -1 : 0) + (low < low_ ? 1 : 0);
    low_ = low;
}

void CentsSum::add(const CentsSum &other) {
    const std::uint64_t low = low_ + other.low_;
    high_ += other.high_ + (low < low_ ? 1 : 0);
    low_ = low;
}

std::string CentsSum::text() const {
    const bool negative = high_ < 0;
    // The magnitude, 128 bits as two halves, then its digits from the last.
    std::uint64_t high = static_cast<std::uint64_t>(high_), low = low_;
    if (negative) {
        high = ~high;
        low = ~low + 1;
        // Negating carries into the high half only when the low half is 0.
        if (low == 0)
            ++high;
    }
    const unsigned __int128 magnitude = (static_cast<unsigned __int128>(high) << 64) | low;
    char digits[48];
    char *begin = digits + sizeof digits;
    unsigned __int128 rest = magnitude;
    // At least three digits are written, so 5 becomes 0.05.
    for (int digit = 0; digit < 3 || rest > 0; ++digit) {
        if (digit == 2)
            *--begin = '.';
        *--begin = static_cast<char>('0' + static_cast<int>(rest % 10));
        rest /= 10;
    }
    if (negative)
        *--begin = '-';
    return std::string(begin, digits + sizeof digits);
}

} // namespace tovanic::payroll
