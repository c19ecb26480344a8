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
// Why a few dozen splits are enough, and how the search knows whether the
// least is shared. Write w = S - b = m q + r and B = P + b. For one q,
// moving r up by one moves b down by one cent: the wages gain d = WT(q + 1) -
// WT(q), 0 or 1, and the bonus tax loses 0 or 1 cent (every rate is below
// 50 %, so of two cents running at most one loses a cent), unless B steps
// down across a bonus bound. So among the r of one q whose B share a bonus
// bracket, lo to hi: where d = 1 the total rises with r but for that cent,
// the least is at lo and only lo + 1 can cost as much (when B - 1 takes a
// cent off); where d = 0 it falls, the least is at hi and if any other costs
// as much, hi - 1 does (when B + 1 adds no cent). The bonus tax of the least
// r and its rounding residue tell both.
//
// Cut the q from 0 to S div m at 0, at the q where q or q + 1 crosses a wage
// bound, where P + b for some r crosses a bonus bound, and at S div m (whose
// r stop at S mod m): a sweep upwards finds them in order, and the brackets
// between them, without searching a bracket. A cut's r fall in one bonus
// bracket or two. Between cuts, in a stretch, both wage months and the bonus
// stay in one bracket each, of rates pw and pb, and in hundredths of a cent
//   100 (total + BT(P)) = E + 50 (m + 1) - F,  E = K + (pb - pw) b,
// E the exact taxes, K a constant and F the rounding residues: each rounded
// tax is its exact value plus 50 less (exact hundredths + 50) mod 100, so F
// is the sum of m + 1 residues of 0 to 99 (an untaxed month's is 50). Hence no
// split whose E passes 100 (least so far + BT(P)) + 49 (m + 1) (+ 49 alone
// where the wages are untaxed) can cost the least: where pb != pw, the q of a
// stretch are tried from its cheap end until one passes it. Where pb = pw, E
// is the same for every split of the stretch, and the total depends on q only
// through the residue z of WT(q): for the least r, F = m z + r pw + zb, the
// bonus tax's residue zb = (c - m z - r pw) mod 100 for a constant c, so the
// total does not rise as z rises, within d = 1 (z from 100 - pw) and within
// d = 0. z repeats after 100 / gcd(pw, 100) q, each z once in the top period
// of the stretch, which thus holds every total with its smallest bonus; its z
// are tried from the top of each half down to where m z + r pw + 99 falls
// short of the least, and a q with one more period below it in the stretch
// has a twin of its total.
//
// So every split is tried or shown dearer than the least so far, and for
// every group of r whose least costs the least, whether another r of it costs
// as much: the least is shared exactly when a second bonus of it is seen.
// Only then can a preference change the split.
Split optimalSplit(const Schedule &schedule, Cents pay, int months, Cents paid,
                   std::optional<Cents> preferredBonus = std::nullopt);

// What the search of optimalSplit finds before any preference: the split of
// the least total with its smallest bonus, whether another bonus costs as
// much (only then can a preference change the split), and on the way the
// total of all wages (bonus 0) and BT(P).
struct LeastSplit {
    Split split;
    bool shared = false;
    Cents allWageTotal = 0;
    Cents paidTax = 0;
};

LeastSplit leastSplit(const Schedule &schedule, Cents pay, int months, Cents paid);

// The split of the preferred bonus where it costs the least total too,
// otherwise the least's: optimalSplit from its search.
Split preferredSplit(const Schedule &schedule, Cents pay, int months, Cents paid,
                     const LeastSplit &least, std::optional<Cents> preferredBonus);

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
