#pragma once

#include "core/cents_engine/cents.h"

#include <limits>
#include <span>

namespace tovanic::cents {

// One bracket of a progressive table on the taxable amount.
struct Bracket {
    Cents upper;          // the bracket holds taxable amounts up to and including this
    int percent;          // the rate in whole percent, below 50
    Cents quickDeduction; // subtracted once from taxable x rate
};

// The bound of the last bracket, which has none.
inline constexpr Cents kNoUpper = std::numeric_limits<Cents>::max();

// A monthly wage schedule, as data: a wage's taxable amount is the wage less
// the monthly allowance (nothing below it is taxed), taxed at the bracket that
// holds it. A one-time bonus is taxed on its own, with no allowance, at the
// rate and quick deduction of the bracket that holds one twelfth of it:
// bonus x rate - quick deduction. A bound belongs to the lower bracket. The
// brackets rise in bound and in rate; the last has no bound.
struct Schedule {
    Cents monthlyAllowance;
    std::span<const Bracket> brackets;
};

// From September 2011: 3500 a month, seven brackets from 3 % to 45 %.
// clang-format off
inline constexpr Bracket kBracketsSeptember2011[] = {
    {    150000,  3,        0},
    {    450000, 10,    10500},
    {    900000, 20,    55500},
    {   3500000, 25,   100500},
    {   5500000, 30,   275500},
    {   8000000, 35,   550500},
    {  kNoUpper, 45,  1350500},
};
// clang-format on
inline constexpr Schedule kSeptember2011{350000, kBracketsSeptember2011};

// The bracket of a table that holds an amount of 0 or more: the first with
// amount <= bound x scale (scale 1 for a taxable amount, 12 for a one-time
// bonus, whose twelfth picks the bracket).
const Bracket &bracketHolding(std::span<const Bracket> brackets, Cents amount, Cents scale);

// The tax of a month's wage of 0 or more, exact and then rounded half up to
// the cent.
Cents wageTax(const Schedule &schedule, Cents wage);

// The tax of a one-time bonus of 0 or more, exact and then rounded half up to
// the cent.
Cents bonusTax(const Schedule &schedule, Cents bonus);

// What a bonus adds to the tax of the one-time bonuses already paid this
// year: the tax of their sum less the tax of those paid, each rounded.
Cents addedBonusTax(const Schedule &schedule, Cents paid, Cents bonus);

} // namespace tovanic::cents
