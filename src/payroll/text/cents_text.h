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

// What putCentsInRoom may write beyond the amount's end.
inline constexpr std::size_t kCentsRoomSlack = 16;

// putCents for a buffer with kCentsRoomSlack bytes of room after the
// amount, which it may overwrite: below 10^8 yuan, the eight digits made at
// once in a register (two halves of four, four pairs, eight digits, each a
// lane) and the leading zeros, counted there, shifted out, so that neither
// the varying number of digits nor a store read back in parts costs a
// stall.
inline char *putCentsInRoom(char *at, std::int64_t amount) {
    const auto bits = static_cast<std::uint64_t>(amount);
    const std::uint64_t magnitude = amount < 0 ? 0 - bits : bits;
    if (magnitude >= 10'000'000'000)
        return putCents(at, amount);
    *at = '-';
    at += amount < 0 ? 1 : 0;
    const auto yuan = static_cast<std::uint32_t>(magnitude / 100);
    const auto cents = static_cast<unsigned>(magnitude % 100);
    // The first digits in the lowest lanes, as they are stored.
    const std::uint64_t halves = yuan / 10000 | static_cast<std::uint64_t>(yuan % 10000) << 32;
    const std::uint64_t hundreds = (halves * 5243 >> 19) & 0x0000007F0000007F;
    const std::uint64_t pairs = hundreds | (halves - hundreds * 100) << 16;
    const std::uint64_t tens = (pairs * 103 >> 10) & 0x000F000F000F000F;
    const std::uint64_t lanes = tens | (pairs - tens * 10) << 8;
    // The leading zeros are the lowest lanes that are 0; the units' is
    // shown even so.
    const int zeros = std::countr_zero(lanes | std::uint64_t{1} << 56) >> 3;
    const std::uint64_t shown = (lanes + 0x3030303030303030) >> (8 * zeros);
    std::memcpy(at, &shown, 8);
    at += 8 - zeros;
    *at = '.';
    std::memcpy(at + 1, kDigitPairs.text + 2 * cents, 2);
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
