#include "core/amount_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace tovanic {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int radixDigit(char c, int radix) {
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < radix ? value : -1;
}

// "&H" and "&O" numbers: up to FFFF a 16-bit two's-complement integer, above it
// a 32-bit one; beyond 32 bits the number is too large to read.
double readRadixNumber(std::string_view digits, int radix) {
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = radixDigit(c, radix);
        if (digit < 0)
            break;
        value = value * radix + digit;
        if (value > 0xFFFFFFFFu)
            return kInfinity;
    }
    if (value <= 0xFFFF)
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// Far enough beyond the double range that the sign of the decimal exponent
// alone decides between overflow and zero.
constexpr std::int64_t kExponentLimit = 400;
// More digits than any double needs for correct rounding (at most 767 count).
constexpr std::size_t kMaxSignificantDigits = 800;

// 1.79769313486232E+308 as 0.<digits> x 10^exponent.
constexpr std::string_view kLargestWrittenDigits = "179769313486232";
constexpr std::int64_t kLargestWrittenExponent = 309;

// Whether 0.<digits> is above 0.<limit>; neither has trailing zeros.
bool exceeds(std::string_view digits, std::string_view limit) {
    const std::size_t common = std::min(digits.size(), limit.size());
    const int order = digits.substr(0, common).compare(limit.substr(0, common));
    return order > 0 || (order == 0 && digits.size() > limit.size());
}

// The nearest double to sign 0.<significant> x 10^exponent.
double nearestDouble(bool negative, std::string significant, std::int64_t exponent) {
    const double zero = negative ? -0.0 : 0.0;
    if (significant.empty())
        return zero;
    if (exponent > kExponentLimit)
        return negative ? -kInfinity : kInfinity;
    if (exponent < -kExponentLimit)
        return zero;
    if (significant.size() > kMaxSignificantDigits) {
        // A sticky digit keeps what was cut off from looking like an exact tie.
        const bool cutNonZero =
            significant.find_first_not_of('0', kMaxSignificantDigits) != std::string::npos;
        significant.resize(kMaxSignificantDigits);
        if (cutNonZero)
            significant.push_back('1');
    }
    const std::string number = "0." + significant + "e" + std::to_string(exponent);
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range)
        value = exponent > 0 ? kInfinity : 0.0;
    // The largest double is written as 1.79769313486232E+308, a little above
    // it; up to that text a number reads as the largest double, so that every
    // amount written reads back.
    if (std::isinf(value) && exponent == kLargestWrittenExponent &&
        !exceeds(significant, kLargestWrittenDigits))
        value = std::numeric_limits<double>::max();
    return negative ? -value : value;
}

double readDecimalNumber(std::string_view text) {
    std::size_t pos = 0;
    const auto digitRun = [&] {
        const std::size_t start = pos;
        while (pos < text.size() && isDigit(text[pos]))
            ++pos;
        return text.substr(start, pos - start);
    };

    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    const std::string_view integerDigits = digitRun();
    std::string_view fractionDigits;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        fractionDigits = digitRun();
    }
    if (integerDigits.empty() && fractionDigits.empty())
        return 0;

    std::int64_t exponent = 0;
    if (pos < text.size() && std::string_view("EeDd").find(text[pos]) != std::string_view::npos) {
        std::size_t exponentPos = pos + 1;
        bool exponentNegative = false;
        if (exponentPos < text.size() && (text[exponentPos] == '+' || text[exponentPos] == '-'))
            exponentNegative = text[exponentPos++] == '-';
        pos = exponentPos;
        // Saturate: any exponent this large already decides the value.
        for (char c : digitRun())
            exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000'000);
        if (exponentNegative)
            exponent = -exponent;
    }

    std::string significant;
    significant.reserve(integerDigits.size() + fractionDigits.size());
    significant.append(integerDigits);
    significant.append(fractionDigits);
    const std::size_t leadingZeros =
        std::min(significant.find_first_not_of('0'), significant.size());
    significant.erase(0, leadingZeros);
    significant.erase(significant.find_last_not_of('0') + 1);

    // The value is 0.<significant> x 10^(integer digits - leading zeros + exponent).
    const std::int64_t scale =
        static_cast<std::int64_t>(integerDigits.size()) - static_cast<std::int64_t>(leadingZeros);
    return nearestDouble(negative, std::move(significant), scale + exponent);
}

} // namespace

double textToAmount(std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n')
            compact.push_back(c);

    if (compact.size() >= 2 && compact[0] == '&') {
        const char kind = compact[1];
        const std::string_view digits = std::string_view(compact).substr(2);
        if (kind == 'H' || kind == 'h')
            return readRadixNumber(digits, 16);
        if (kind == 'O' || kind == 'o')
            return readRadixNumber(digits, 8);
    }
    return readDecimalNumber(compact);
}

std::string amountToText(double amount) {
    if (!std::isfinite(amount))
        return kOverflowText;
    if (amount == 0)
        return "0";

    // 15 significant digits, correctly rounded: "-d.dddddddddddddde+XX".
    char buffer[40];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::scientific, 14);
    const std::string_view scientific(buffer, result.ptr - buffer);
    const bool negative = scientific.front() == '-';
    const std::size_t mantissaStart = negative ? 1 : 0;
    const std::size_t exponentMark = scientific.find('e');

    std::string digits;
    for (std::size_t i = mantissaStart; i < exponentMark; ++i)
        if (scientific[i] != '.')
            digits.push_back(scientific[i]);
    digits.erase(digits.find_last_not_of('0') + 1);

    int power = 0;
    const std::string_view exponentText = scientific.substr(exponentMark + 1);
    const std::size_t powerStart = exponentText.front() == '+' ? 1 : 0;
    std::from_chars(exponentText.data() + powerStart, exponentText.data() + exponentText.size(),
                    power);

    std::string text = negative ? "-" : "";
    if (power >= -4 && power <= 14) {
        if (power < 0) {
            text += "0.";
            text.append(static_cast<std::size_t>(-power - 1), '0');
            text += digits;
        } else {
            const std::size_t integerLength = static_cast<std::size_t>(power) + 1;
            if (digits.size() <= integerLength) {
                text += digits;
                text.append(integerLength - digits.size(), '0');
            } else {
                text.append(digits, 0, integerLength);
                text += '.';
                text.append(digits, integerLength);
            }
        }
        return text;
    }

    text += digits.front();
    if (digits.size() > 1) {
        text += '.';
        text.append(digits, 1);
    }
    const int magnitude = power < 0 ? -power : power;
    text += power < 0 ? "E-" : "E+";
    if (magnitude < 10)
        text += '0';
    text += std::to_string(magnitude);
    return text;
}

namespace {

// 5^0 to 5^27, the last below 2^64.
constexpr std::array<std::uint64_t, 28> kPowersOfFive = [] {
    std::array<std::uint64_t, 28> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t &each : powers) {
        each = power;
        power *= 5;
    }
    return powers;
}();

constexpr std::uint64_t kTenTo14 = 100'000'000'000'000;
constexpr std::uint64_t kTenTo15 = 10 * kTenTo14;

// floor(e log10 2), for binary exponents e far beyond those of doubles.
constexpr int floorLog10OfPowerOfTwo(int e) {
    return (e * 78913) >> 18;
}

// The 15 significant digits of `amount`, above 0, correctly rounded (an
// exact tie to even, as to_chars rounds): as a whole number from 10^14 to
// below 10^15, and the power of ten of the first; false where the amount is
// below 10^-13 or from 10^15 on. With amount = m 2^e and q = 14 - power, the
// digits are m 5^q 2^(e + q) rounded to a whole number, and m 5^q, below
// 2^53 x 5^27, is exact in 128 bits.
bool fifteenDigits(double amount, std::uint64_t &digits, int &power) {
    const auto bits = std::bit_cast<std::uint64_t>(amount);
    const int biased = static_cast<int>(bits >> 52); // the sign bit is 0
    const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1}
                                                                                    << 52;
    const int exponent = biased - 1075; // of the significand's last bit
    // The power of ten is that of the leading bit or one more.
    for (int p = floorLog10OfPowerOfTwo(biased - 1023); p <= 14; ++p) {
        const int q = 14 - p;
        const int shift = -(exponent + q); // above 0 and below 80 over the range
        if (q >= static_cast<int>(kPowersOfFive.size()) || shift <= 0 || shift >= 128)
            return false;
        const unsigned __int128 scaled = static_cast<unsigned __int128>(significand) *
                                         kPowersOfFive[static_cast<std::size_t>(q)];
        auto whole = static_cast<std::uint64_t>(scaled >> shift);
        if (whole >= kTenTo15)
            continue; // the amount is 10^(p + 1) or more
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        const unsigned __int128 rest = scaled & ((half << 1) - 1);
        if (rest > half || (rest == half && whole % 2 == 1))
            ++whole;
        power = p;
        if (whole == kTenTo15) { // 999999999999999.5 up to 1 at the next power
            whole = kTenTo14;
            ++power;
        }
        digits = whole;
        return true;
    }
    return false;
}

// "00", "01", ... "99".
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// The digits of a whole number from 10^14 to below 10^15 without the zeros
// that end it, in `text`: their count. The zeros go first, fewer digits
// being then written.
int putFifteenDigits(char *text, std::uint64_t digits) {
    int count = 15;
    for (const auto &[power, zeros] :
         {std::pair<std::uint64_t, int>{100'000'000, 8}, {10'000, 4}, {100, 2}, {10, 1}}) {
        if (digits % power == 0) {
            digits /= power;
            count -= zeros;
        }
    }
    char *at = text + count;
    for (; digits >= 100; digits /= 100) {
        at -= 2;
        std::memcpy(at, &kDigitPairs[2 * (digits % 100)], 2);
    }
    if (digits >= 10)
        std::memcpy(at - 2, &kDigitPairs[2 * digits], 2);
    else
        at[-1] = static_cast<char>('0' + digits);
    return count;
}

// The digits of `amount` in scientific form at 15 significant digits, as
// to_chars writes them: into `digits` without the point, their power of ten
// in `power`.
void scientificDigits(double amount, char *digits, int &power) {
    char text[40];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, amount, std::chars_format::scientific, 14);
    const char *p = text;
    digits[0] = *p++;
    for (int count = 1; count < 15; ++count)
        digits[count] = *++p; // past the point first
    p += 2;                   // the last digit and the 'e'
    const bool negativePower = *p++ == '-';
    int magnitude = 0;
    for (; p != written.ptr; ++p)
        magnitude = magnitude * 10 + (*p - '0');
    power = negativePower ? -magnitude : magnitude;
}

} // namespace

char *putAmountText(char *at, double amount) {
    if (!std::isfinite(amount)) {
        const std::size_t size = std::char_traits<char>::length(kOverflowText);
        std::memcpy(at, kOverflowText, size);
        return at + size;
    }
    if (amount == 0) {
        *at = '0';
        return at + 1;
    }
    if (amount < 0) {
        *at++ = '-';
        amount = -amount;
    }

    // 15 significant digits, correctly rounded: worked out in integers over
    // the range of a payroll's amounts, by to_chars beyond it.
    char digits[15];
    int power = 0;
    int count = 15;
    if (std::uint64_t whole = 0; fifteenDigits(amount, whole, power)) {
        count = putFifteenDigits(digits, whole);
    } else {
        scientificDigits(amount, digits, power);
        while (count > 1 && digits[count - 1] == '0')
            --count;
    }

    const auto copy = [&at](const char *from, int size) {
        std::memcpy(at, from, static_cast<std::size_t>(size));
        at += size;
    };
    if (power >= -4 && power <= 14) {
        if (power < 0) {
            *at++ = '0';
            *at++ = '.';
            for (int zeros = -power - 1; zeros > 0; --zeros)
                *at++ = '0';
            copy(digits, count);
        } else if (const int whole = power + 1; count <= whole) {
            copy(digits, count);
            for (int zeros = whole - count; zeros > 0; --zeros)
                *at++ = '0';
        } else {
            copy(digits, whole);
            *at++ = '.';
            copy(digits + whole, count - whole);
        }
        return at;
    }
    *at++ = digits[0];
    if (count > 1) {
        *at++ = '.';
        copy(digits + 1, count - 1);
    }
    *at++ = 'E';
    *at++ = power < 0 ? '-' : '+';
    const int magnitude = power < 0 ? -power : power;
    if (magnitude >= 100)
        *at++ = static_cast<char>('0' + magnitude / 100);
    *at++ = static_cast<char>('0' + magnitude / 10 % 10);
    *at++ = static_cast<char>('0' + magnitude % 10);
    return at;
}

std::string amountToText(std::optional<double> amount) {
    return amount ? amountToText(*amount) : std::string();
}

} // namespace tovanic
