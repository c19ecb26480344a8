#pragma once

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

} // namespace tovanic
