#pragma once

#include "core/cents_engine/cents.h"
#include "core/cents_engine/schedule.h"

#include <optional>

namespace tovanic::cents {

// The pay still due this year, S cents, paid as one bonus b and m monthly
// wages: S - b split into m wages of q = (S - b) div m cents, the first
// r = (S - b) mod m of them one cent more. Its tax, each amount rounded to
// the cent on its own:
//   total = (m - r) WT(q) + r WT(q + 1) + BT(P + b) - BT(P),
// WT the wage tax, BT the bonus tax, P the one-time bonuses already paid.
struct Split {
    Cents bonus = 0;           // b
    Cents wage = 0;            // q
    int centMoreMonths = 0;    // r
    Cents wageTax = 0;         // WT(q)
    Cents centMoreWageTax = 0; // WT(q + 1) when r > 0; WT(q) when no month gets the cent
    Cents bonusTax = 0;        // BT(P + b) - BT(P)
    Cents total = 0;
};

// The split with the bonus b (0 <= b <= pay).
Split splitAt(const Schedule &schedule, Cents pay, int months, Cents paid, Cents bonus);

// The split of the least total over every bonus b from 0 to S cents, found
// exactly. Among the bonuses of that least total: the preferred one if it is
// one of them, otherwise the smallest. Amounts from 0 to kMaxCents, months
// from 1 to 12.
//
// Why a few dozen splits are enough. Write w = S - b = m q + r and
// B = P + b. For one q, moving r up by one moves b down by one cent: the
// wages gain d = WT(q + 1) - WT(q) and the bonus tax loses 0 or 1 cent (every
// rate is below 50 %, so two cents less never save two), unless B steps down
// across a bonus bound. So for one q the best r is m - 1 where d = 0, 0 or 1
// (a tie) where d = 1, or next to the r that puts B on a bonus bound.
//
// Cut the q from 0 to S div m at the q where q or q + 1 crosses a wage bound,
// where P + b for some r crosses a bonus bound, and at S div m (whose r stops
// at S mod m): these few q are tried with every r above. Between them both
// wage months and the bonus stay in one bracket each, of rates pw and pb, and
// in hundredths of a cent
//   100 total = (pb - pw) b + K - F,
// K a constant and F the rounding residues: each rounded tax is its exact
// value plus 50 less (exact hundredths + 50) mod 100, so F is the sum of m + 1
// residues of 0 to 99. Hence from any split tried, no split dearer by
// (pb - pw) (b' - b) - 99 (m + 1) can be the least: where pb != pw, only the
// q within that reach of the cheap end of the stretch are tried. Where
// pb = pw, the total depends on q only through z = (taxable x pw + 50) mod
// 100, the residue of one wage month, and rises as z falls (for r = 0; r = 1
// where d = 1; r = m - 1 where d = 0): going down from the top q, only a q
// whose z beats every z seen so far can be cheaper, and z repeats after
// 100 / gcd(pw, 100) q.
Split optimalSplit(const Schedule &schedule, Cents pay, int months, Cents paid,
                   std::optional<Cents> preferredBonus = std::nullopt);

// The total before rounding, in hundredths of a cent, with the pay less the
// bonus shared as m equal wages of (S - b) / m (not the cents q and q + 1):
//   U(b) = m WT*((S - b) / m) + BT*(P + b) - BT*(P),
// WT* and BT* the exact taxes. The months' tax is exact in hundredths:
// m x ((S - b) / m - allowance) x rate - m x deduction, the bracket that of
// S - b - m x allowance against m x its bound.
std::int64_t unroundedTotal(const Schedule &schedule, Cents pay, int months, Cents paid,
                            Cents bonus);

// The smallest bonus b from 0 to S that minimises U. U is linear in b but
// where a piece of it begins or ends: at b = 0 and b = S, where the months'
// wage meets the allowance or a wage bound (S - b = m x (allowance + bound)),
// and where P + b meets a bonus bound (12 x bound), beyond which the bonus
// tax jumps up (the bound itself is taxed at the lower bracket). A
// piecewise-linear function that jumps only upwards, and keeps the lower
// value on the jump, takes its least value, first, at one of those ends, all
// of them whole cents: the least of a few dozen.
Cents unroundedOptimumBonus(const Schedule &schedule, Cents pay, int months, Cents paid);

// The split of the least total in cents, and among the bonuses of that total
// the unrounded optimum when it is one of them, otherwise the smallest
// (TiePreference::UnroundedOptimum). A bonus that ends
// where the bonus's bracket ends (36000.00 rather than 35999.96) is kept when
// a cent's rounding makes another as cheap.
Split planMonthly(const Schedule &schedule, Cents pay, int months, Cents paid);

} // namespace tovanic::cents
