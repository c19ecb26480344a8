#pragma once

#include <optional>

namespace tovanic {

// Tax of a one-time bonus: amount x rate - quick deduction of its bonus
// bracket. An amount of 0 or less is taxed as 0; one that is not a number
// finds no bracket and has a tax that is not a number either.
double jiangjinshui(double jiangjin3);

// The tax that a plan's bonus adds to the tax already borne by the bonuses
// paid before, which lie in bonus bracket paidBracket with room left in it:
//   ((bonus x rate) + ((Bk - room) x (rate - rk))) - deduction + qk,
// Bk, rk and qk those of bracket paidBracket; with Bk - room = P this is the
// tax of P + bonus less the tax of P. Above the top bound the paid bonuses
// already bear the top rate, so the bonus is taxed on its own at that rate.
// 0 for a bonus of 0 or less; none when paidBracket names no bracket.
std::optional<double> addedBonusTax(double bonus, double rate, double deduction, int paidBracket,
                                    double room);

} // namespace tovanic
