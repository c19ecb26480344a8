#pragma once

#include <array>
#include <optional>

namespace tovanic {

// The brackets of the individual income tax on wages and salaries in force
// from September 2011, in doubles, as the window works with them.

inline constexpr double kMonthlyAllowance = 3500;

struct Bracket {
    double lower; // the bracket holds amounts above this bound ...
    double upper; // ... up to and including this one
    double rate;
    double quickDeduction; // subtracted once from amount x rate
};

// Wage brackets 0 to 7, bounded by the wage itself (3500 plus the taxable bound).
// Bracket 0 starts at 0 inclusive; bracket 7 has no upper bound.
inline constexpr int kTopWageBracket = 7;
extern const std::array<Bracket, 8> kWageBrackets;

// Bonus brackets 1 to 7, stored at index 0 to 6: twelve times the taxable
// bounds of wage brackets 1 to 6, with the rates and deductions of those brackets.
inline constexpr int kTopBonusBracket = 7;
extern const std::array<Bracket, 7> kBonusBrackets;

// The boundary rule: a bound belongs to the lower bracket, the first bracket
// starts at 0 inclusive, the last has no upper bound, a negative amount (or
// one that is not a number) is in no bracket.
std::optional<int> wageBracket(double wage);   // 0 to 7
std::optional<int> bonusBracket(double bonus); // 1 to 7
const Bracket &bonusBracketRow(int bracket);   // bracket 1 to 7

} // namespace tovanic
