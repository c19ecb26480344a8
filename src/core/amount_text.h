#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovanic {

// The reading rule: any text gives an amount. Blanks, tabs and line feeds are
// ignored; "&H"/"&O" read hexadecimal and octal integers; otherwise the longest
// leading decimal number (sign, digits, ".", exponent E/e/D/d) counts, and a
// text with no digit reads as 0. A number too large for a double gives
// +/-infinity, as does a "&H"/"&O" number beyond 32 bits (+infinity).
double textToAmount(std::string_view text);

// The number-to-text rule: 15 significant digits, plain decimals for powers of
// ten from -4 to 14, otherwise "d.dddE+XX". Zero is "0", no value is "", and an
// amount that is not finite is "溢出".
std::string amountToText(double amount);
std::string amountToText(std::optional<double> amount);

inline constexpr const char *kOverflowText = "溢出";

// The most bytes putAmountText writes: "-1.23456789012346E+308".
inline constexpr std::size_t kMostAmountTextBytes = 22;

// Writes the text amountToText gives at `at`, which has room for
// kMostAmountTextBytes, and returns where it ends. For a payroll's columns of
// amounts: no string is made, and from 10^-13 to 10^15 the rounding is done
// in integers, for half of what the shortest to_chars costs.
char *putAmountText(char *at, double amount);

} // namespace tovanic
