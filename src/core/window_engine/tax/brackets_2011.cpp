/*
 * Holds the wage and bonus bracket tables and finds the row for an amount. Both lookups share one
 * search that returns a table index; wage brackets use it as it is, bonus brackets are numbered
 * one higher.
 */
#include "core/window_engine/tax/brackets_2011.h"

#include <limits>

namespace tovanic {

namespace {
constexpr double kNoBound = std::numeric_limits<double>::infinity();

// Index of the bracket holding amount, by the boundary rule.
template <std::size_t N>
std::optional<int> findBracket(const std::array<Bracket, N> &table, double amount) {
    if (amount >= 0 && amount <= table[0].upper)
        return 0;
    for (std::size_t i = 1; i + 1 < N; ++i)
        if (amount > table[i].lower && amount <= table[i].upper)
            return static_cast<int>(i);
    if (amount > table[N - 1].lower)
        return static_cast<int>(N - 1);
    // Negative amounts and NaN fail every comparison above and end here.
    return std::nullopt;
}
} // namespace

const std::array<Bracket, 8> kWageBrackets = {{
    {0, 3500, 0, 0},
    {3500, 5000, 0.03, 0},
    {5000, 8000, 0.1, 105},
    {8000, 12500, 0.2, 555},
    {12500, 38500, 0.25, 1005},
    {38500, 58500, 0.3, 2755},
    {58500, 83500, 0.35, 5505},
    {83500, kNoBound, 0.45, 13505},
}};

const std::array<Bracket, 7> kBonusBrackets = {{
    {0, 18000, 0.03, 0},
    {18000, 54000, 0.1, 105},
    {54000, 108000, 0.2, 555},
    {108000, 420000, 0.25, 1005},
    {420000, 660000, 0.3, 2755},
    {660000, 960000, 0.35, 5505},
    {960000, kNoBound, 0.45, 13505},
}};

std::optional<int> wageBracket(double wage) {
    return findBracket(kWageBrackets, wage);
}

std::optional<int> bonusBracket(double bonus) {
    // 18000 is found at index 0 and becomes bracket 1; 18000.01 becomes bracket 2.
    if (auto index = findBracket(kBonusBrackets, bonus))
        return *index + 1;
    return std::nullopt;
}

const Bracket &bonusBracketRow(int bracket) {
    // Undoes that shift; at() throws std::out_of_range for a bracket outside 1 to 7.
    return kBonusBrackets.at(bracket - 1);
}

} // namespace tovanic
