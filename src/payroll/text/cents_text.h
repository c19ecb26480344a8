#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace tovanic::payroll {

// The one way amounts of cents are written: with two decimals, -1234 as
// -12.34, the digits two at a time.

// "00", "01", ... "99".
inline constexpr struct DigitPairs {
    char text[200];
    constexpr DigitPairs() : text() {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
} kDigitPairs;

// 1, 10, ... 10^19.
inline constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t &each : powers) {
        each = power;
        power *= 10;
    }
    return powers;
}();

// Writes a magnitude of cents (a 64- or 128-bit unsigned integer), after a
// minus sign if `negative`, at `at` and returns where it ends. Inlined: a
// row's plan writes ten to twenty amounts.
template <class Magnitude>
[[gnu::always_inline]] inline char *putCentsMagnitude(char *at, bool negative,
                                                      Magnitude magnitude) {
    if (negative)
        *at++ = '-';
    Magnitude yuan = magnitude / 100;
    const auto cents = static_cast<unsigned>(magnitude % 100);
    int digits = 1;
    if constexpr (sizeof(Magnitude) <= sizeof(std::uint64_t)) {
        // From the bits, at most one too many, without a loop: a row writes
        // twenty amounts.
        const std::uint64_t odd = static_cast<std::uint64_t>(yuan) | 1; // as many digits
        digits = (static_cast<int>(std::bit_width(odd)) * 1233 >> 12) + 1;
        digits -= odd < kPowersOfTen[static_cast<std::size_t>(digits - 1)] ? 1 : 0;
    } else {
        for (Magnitude power = 10; digits < 39 && yuan >= power; power *= 10)
            ++digits;
    }
    char *const point = at + digits;
    char *p = point; // the digits of the yuan from the last ones backwards
    while (yuan >= 100) {
        p -= 2;
        std::memcpy(p, kDigitPairs.text + 2 * static_cast<unsigned>(yuan % 100), 2);
        yuan /= 100;
    }
    if (yuan >= 10)
        std::memcpy(p - 2, kDigitPairs.text + 2 * static_cast<unsigned>(yuan), 2);
    else
        p[-1] = static_cast<char>('0' + static_cast<unsigned>(yuan));
    *point = '.';
    std::memcpy(point + 1, kDigitPairs.text + 2 * cents, 2);
    return point + 3;
}

// The most bytes putCents writes: a sign, 19 digits, the point and 2 more.
inline constexpr std::size_t kMostCentsBytes = 23;

inline char *putCents(char *at, std::int64_t amount) {
    const auto bits = static_cast<std::uint64_t>(amount);
    return putCentsMagnitude(at, amount < 0, amount < 0 ? 0 - bits : bits);
}

// "0000", "0001", ... "9999", four bytes each: an amount below a million
// yuan is two of them. Made at compile time once, in cents_text.cpp, rather
// than in every file that writes amounts.
struct DigitQuads {
    alignas(64) char text[40000];
};
extern const DigitQuads kDigitQuads;

// What putCentsInRoom may write beyond the amount's end.
inline constexpr std::size_t kCentsRoomSlack = 16;

// putCents for a buffer with kCentsRoomSlack bytes of room after the
// amount, which it may overwrite. Below a million yuan (nearly every amount
// of a plan), without a branch on the number of digits: the first four
// digits of the yuan and the last four of the amount looked up, the six of
// the yuan put together in a register, their leading zeros counted there and
// shifted out, and the point and the cents stored after them.
inline char *putCentsInRoom(char *at, std::int64_t amount) {
    // Nor on the sign, which varies from amount to amount.
    const auto negative = static_cast<std::uint64_t>(amount >> 63); // all ones below 0
    const std::uint64_t magnitude = (static_cast<std::uint64_t>(amount) ^ negative) - negative;
    if (std::endian::native != std::endian::little || magnitude >= 100'000'000) [[unlikely]]
        return putCents(at, amount);
    *at = '-';
    at += negative & 1;
    const auto small = static_cast<std::uint32_t>(magnitude);
    std::uint32_t high = 0; // the yuan's first four digits
    std::uint32_t low = 0;  // their last two and the cents
    std::memcpy(&high, kDigitQuads.text + 4 * std::size_t{small / 10000}, 4);
    std::memcpy(&low, kDigitQuads.text + 4 * std::size_t{small % 10000}, 4);
    // The first digit in the lowest byte, as they are stored. The leading
    // zeros are the lowest bytes that are '0'; the units' is shown even so.
    const std::uint64_t yuan = high | std::uint64_t{static_cast<std::uint16_t>(low)} << 32;
    const std::uint64_t zeros = (yuan ^ 0x303030303030) | std::uint64_t{1} << 40;
    const auto zeroBits = static_cast<unsigned>(std::countr_zero(zeros)) & ~7U;
    const std::uint64_t shown = yuan >> zeroBits;
    std::memcpy(at, &shown, 8);
    at = at + 6 - (zeroBits >> 3);
    const std::uint32_t cents = '.' | (low >> 16) << 8;
    std::memcpy(at, &cents, 4);
    return at + 3;
}

inline std::string centsText(std::int64_t amount) {
    char text[kMostCentsBytes];
    return std::string(text, putCents(text, amount));
}

// The most bytes putCount writes.
inline constexpr std::size_t kMostCountBytes = 11;

// Writes a whole number at `at` and returns where it ends.
inline char *putCount(char *at, int number) {
    return std::to_chars(at, at + kMostCountBytes, number).ptr;
}

// putCount for a buffer with room after the number, which it may overwrite:
// a count of months as a pair of digits, the first taken back below 10.
inline char *putCountInRoom(char *at, int number) {
    const auto small = static_cast<unsigned>(number);
    if (small >= 100)
        return putCount(at, number);
    std::memcpy(at, kDigitPairs.text + 2 * small + (small < 10 ? 1 : 0), 2);
    return at + (small < 10 ? 1 : 2);
}

// A sum of amounts in cents that stays exact where 64 bits would overflow:
// a whole payroll may pass 2^63 cents. It holds 128 bits.
class CentsSum {
  public:
    void add(std::int64_t amount) { sum_ += amount; }
    void add(const CentsSum &other) { sum_ += other.sum_; }
    // As putCents writes an amount.
    std::string text() const {
        char digits[48];
        const auto bits = static_cast<unsigned __int128>(sum_);
        return std::string(digits, putCentsMagnitude(digits, sum_ < 0, sum_ < 0 ? 0 - bits : bits));
    }

    friend bool operator==(const CentsSum &, const CentsSum &) = default;

  private:
    __int128 sum_ = 0;
};

} // namespace tovanic::payroll
