#include "core/cents_engine/annual_plan_2019.h"

#include "core/cents_engine/schedules.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace tovanic::cents {

namespace {

constexpr Cents kMonthlyAllowance2019 = 500000;
constexpr Cents kYearAllowance2019 = 12 * kMonthlyAllowance2019;

// The bracket of a table that holds amount <= bound x scale, found by
// counting the bounds below the amount: no loop and no branch, for every
// tax of a row comes here.
template <const auto &kBrackets, Cents kScale> int bracketIndex(Cents amount) {
    int index = 0;
    for (std::size_t i = 0; i + 1 < std::size(kBrackets); ++i)
        index += amount > kBrackets[i].upper * kScale ? 1 : 0;
    return index;
}

// A table's exact tax of an amount in hundredths of a cent, at the bracket
// of that index; nothing on 0 or less.
std::int64_t taxAt(const Bracket &bracket, Cents amount) {
    return amount > 0 ? amount * bracket.percent - bracket.quickDeduction * 100 : 0;
}

std::int64_t exactAnnualTax(Cents taxable) {
    return taxAt(kBracketsAnnual2019[bracketIndex<kBracketsAnnual2019, 1>(taxable)], taxable);
}

std::int64_t exactBonusTax(Cents bonus) {
    return taxAt(kBracketsOctober2018[bracketIndex<kBracketsOctober2018, 12>(bonus)], bonus);
}

// The deductions other than the allowance of the first `months` here.
Cents deductionsOfMonths(const AnnualInputs2019 &in, int months) {
    return (in.special + in.additional) * months + std::min(in.yearCapped * months, in.yearCap);
}

// T0, the year's taxable income with no bonus, below 0 where the deductions
// pass the income: the b where the taxable income is `taxable` is T0 -
// taxable. Found once for a plan, for the search asks it at every cut.
Cents taxableBase(const AnnualInputs2019 &in) {
    return in.wagesPaid + in.pay + in.otherIncome - kYearAllowance2019 -
           deductionsOfMonths(in, in.monthsWorked + in.months);
}

// The year's tax with the bonus b, on the base T0; and before rounding.
Cents yearTaxOn(Cents base, Cents b) {
    return roundHundredths(exactAnnualTax(base - b)) + roundHundredths(exactBonusTax(b));
}
std::int64_t unroundedYearTaxOn(Cents base, Cents b) {
    return exactAnnualTax(base - b) + exactBonusTax(b);
}

constexpr std::size_t kBonusBounds = std::size(kBracketsOctober2018) - 1;
constexpr std::size_t kAnnualBounds = std::size(kBracketsAnnual2019) - 1;

// Where the bonus tax changes its rule, rising: 12 x each bound (the bound's
// own bracket) and a cent above it (the next).
constexpr auto kBonusCuts = [] {
    std::array<Cents, 2 * kBonusBounds> cuts{};
    for (std::size_t i = 0; i < kBonusBounds; ++i) {
        cuts[2 * i] = kBracketsOctober2018[i].upper * 12;
        cuts[2 * i + 1] = kBracketsOctober2018[i].upper * 12 + 1;
    }
    return cuts;
}();

// The ends of the pieces of [0, S] on which both taxes are linear, rising,
// without repeats, with the brackets at each and the exact taxes there.
constexpr std::size_t kMostCuts = 2 * kBonusBounds + kAnnualBounds + 3;

struct Cut {
    Cents b;
    int annual;          // the bracket of T0 - b, -1 where that is 0 or less
    int bonus;           // the bracket of b
    std::int64_t exactA; // the annual tax of T0 - b, in hundredths of a cent
    std::int64_t exactB; // the bonus tax of b
};

// The cuts of [0, S] on the base T0, the bonus's merged with the annual
// table's (T0 - bound, highest bound first, and T0), each bracket carried
// along from the cut before: b rises, T0 - b falls. Returns their number.
std::size_t cutPoints(Cents pay, Cents base, std::array<Cut, kMostCuts> &cuts) {
    std::array<Cents, kAnnualBounds + 1> annual{};
    for (std::size_t j = 0; j < kAnnualBounds; ++j)
        annual[j] = base - kBracketsAnnual2019[kAnnualBounds - 1 - j].upper;
    annual[kAnnualBounds] = base;
    std::size_t i = 0;
    std::size_t j = 0;
    while (j < annual.size() && annual[j] <= 0)
        ++j;
    std::size_t count = 0;
    int a = base > 0 ? bracketIndex<kBracketsAnnual2019, 1>(base) : -1;
    int k = 0;
    const auto add = [&](Cents b) {
        while (k < static_cast<int>(kBonusBounds) && b > kBracketsOctober2018[k].upper * 12)
            ++k;
        const Cents taxable = base - b;
        if (taxable <= 0)
            a = -1;
        else
            while (a > 0 && taxable <= kBracketsAnnual2019[a - 1].upper)
                --a;
        cuts[count++] = {
            b, a, k, a >= 0 ? taxAt(kBracketsAnnual2019[static_cast<std::size_t>(a)], taxable) : 0,
            taxAt(kBracketsOctober2018[static_cast<std::size_t>(k)], b)};
    };
    add(0);
    for (;;) {
        const Cents next = std::min(i < kBonusCuts.size() ? kBonusCuts[i] : kNoUpper,
                                    j < annual.size() ? annual[j] : kNoUpper);
        if (next >= pay)
            break;
        if (next > cuts[count - 1].b)
            add(next);
        i += i < kBonusCuts.size() && kBonusCuts[i] == next ? 1 : 0;
        j += j < annual.size() && annual[j] == next ? 1 : 0;
    }
    if (pay > 0)
        add(pay);
    return count;
}

// The first least of the unrounded tax over the cuts: the least of all, as
// the tax is linear between them.
std::size_t unroundedLeast(std::span<const Cut> cuts) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < cuts.size(); ++i)
        if (cuts[i].exactA + cuts[i].exactB < cuts[best].exactA + cuts[best].exactB)
            best = i; // the cuts rise: on a tie the smaller stays
    return best;
}

// Half up: what the rounding of an exact tax x of 0 or more takes away, x +
// 50 mod 100, so that 100 x round(x) = x + 50 - residue.
int residue(std::int64_t exact) {
    return static_cast<int>((exact + 50) % 100);
}

} // namespace

Cents yearIncome2019(const AnnualInputs2019 &in, Cents bonus) {
    return in.wagesPaid + in.pay - bonus + in.otherIncome;
}

Cents settlementDeductions2019(const AnnualInputs2019 &in) {
    return kYearAllowance2019 + deductionsOfMonths(in, in.monthsWorked + in.months);
}

Cents annualTaxable2019(const AnnualInputs2019 &in, Cents bonus) {
    return std::max<Cents>(0, taxableBase(in) - bonus);
}

Cents annualTax2019(Cents taxable) {
    return roundHundredths(exactAnnualTax(taxable));
}

Cents separateBonusTax2019(Cents bonus) {
    return roundHundredths(exactBonusTax(bonus));
}

Cents yearTax2019(const AnnualInputs2019 &in, Cents bonus) {
    return yearTaxOn(taxableBase(in), bonus);
}

std::int64_t unroundedYearTax2019(const AnnualInputs2019 &in, Cents bonus) {
    return unroundedYearTaxOn(taxableBase(in), bonus);
}

Cents unroundedOptimumBonus2019(const AnnualInputs2019 &in) {
    std::array<Cut, kMostCuts> cuts;
    const std::size_t count = cutPoints(in.pay, taxableBase(in), cuts);
    return cuts[unroundedLeast(std::span<const Cut>(cuts.data(), count))].b;
}

Cents optimalBonus2019(const AnnualInputs2019 &in) {
    if (in.paidBonus > 0 || in.foldBonus || in.pay <= 0)
        return 0;
    const Cents base = taxableBase(in);
    std::array<Cut, kMostCuts> cuts;
    const std::size_t count = cutPoints(in.pay, base, cuts);
    // The rounded tax at each cut; the least of them and where it is first.
    // 100 x tax(b) is the unrounded tax U(b) plus 100 less two residues of
    // 0 to 99, so no b whose U(b) passes 100 x least + 98 reaches the
    // least: the pieces are searched only as far as that.
    std::array<Cents, kMostCuts> taxes;
    std::size_t first = 0;
    for (std::size_t i = 0; i < count; ++i) {
        taxes[i] = roundHundredths(cuts[i].exactA) + roundHundredths(cuts[i].exactB);
        if (taxes[i] < taxes[first])
            first = i;
    }
    Cents least = taxes[first];
    Cents best = cuts[first].b;
    // Nor is a least that saves less than a yuan against no bonus sought:
    // no bonus is then planned, whichever it is.
    const Cents worthIt = taxes[0] - 100;
    std::int64_t bound = 100 * std::min(least, worthIt) + 98;
    // 100 x tax of a b inside a piece, its residues carried along; true
    // where it passes the bound, beyond which U only grows.
    const auto consider = [&](Cents b, std::int64_t unrounded, int residues) {
        if (unrounded > bound)
            return true;
        const std::int64_t hundredfold = unrounded + 100 - residues;
        if (hundredfold < 100 * least || (hundredfold == 100 * least && b < best)) {
            least = hundredfold / 100;
            best = b;
            bound = 100 * std::min(least, worthIt) + 98;
        }
        return false;
    };
    // Each piece [from, to] of two cents or more: inside it the annual tax
    // keeps the bracket at `from` (T0 - b falls) and the bonus that at
    // `to`, of rates pa and pb. A cent more of bonus moves the exact
    // annual tax by -pa and the bonus's by pb, and the residues with them;
    // 100 cents more adds pb - pa cents to the rounded tax (see the
    // header), so only the first 100 cents from the cheap end can hold the
    // smallest least of the piece.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const Cut &from = cuts[i];
        const Cut &to = cuts[i + 1];
        const Cents length = to.b - from.b;
        if (length < 2)
            continue; // both ends are cuts
        const int pa = from.annual >= 0
                           ? kBracketsAnnual2019[static_cast<std::size_t>(from.annual)].percent
                           : 0;
        const int pb = kBracketsOctober2018[static_cast<std::size_t>(to.bonus)].percent;
        const int slope = pb - pa;
        const Cents steps = std::min<Cents>(length - 1, 99);
        if (slope >= 0) {
            std::int64_t unrounded = from.exactA + from.exactB;
            if (unrounded + slope > bound)
                continue;
            int ra = residue(from.exactA);
            int rb = residue(from.exactB);
            for (Cents k = 1; k <= steps; ++k) {
                unrounded += slope;
                ra -= pa;
                ra += ra < 0 ? 100 : 0;
                rb += pb;
                rb -= rb >= 100 ? 100 : 0;
                if (consider(from.b + k, unrounded, ra + rb))
                    break;
            }
        } else {
            std::int64_t unrounded = to.exactA + to.exactB;
            if (unrounded - slope > bound)
                continue;
            int ra = residue(to.exactA);
            int rb = residue(to.exactB);
            for (Cents k = 1; k <= steps; ++k) {
                unrounded -= slope;
                ra += pa;
                ra -= ra >= 100 ? 100 : 0;
                rb -= pb;
                rb += rb < 0 ? 100 : 0;
                if (consider(to.b - k, unrounded, ra + rb))
                    break;
            }
        }
    }
    if (taxes[0] - least < 100)
        return 0; // less than a yuan saved
    const std::size_t preferred = unroundedLeast(std::span<const Cut>(cuts.data(), count));
    if (taxes[preferred] == least)
        return cuts[preferred].b;
    return best;
}

namespace {

// withholdMonths2019 into `withholding`, a month for each wage. The
// allowance and the deductions of the months so far grow a month's worth
// at a time rather than being multiplied out each month.
void withhold(const AnnualInputs2019 &in, std::span<const Cents> wages,
              std::span<Cents> withholding) {
    Cents income = in.wagesPaid;
    Cents withheld = in.withheld;
    const int here = in.monthsWorked; // months here before the first left
    const Cents monthly = in.special + in.additional;
    Cents allowance = in.lowIncomeLastYear ? kYearAllowance2019
                      : in.firstJob        ? kMonthlyAllowance2019 * (12 - in.months)
                                           : kMonthlyAllowance2019 * here;
    const Cents allowanceStep = in.lowIncomeLastYear ? 0 : kMonthlyAllowance2019;
    Cents deductions = monthly * here;
    Cents capped = in.yearCapped * here; // before its cap
    for (std::size_t i = 0; i < wages.size(); ++i) {
        income += wages[i];
        allowance += allowanceStep;
        deductions += monthly;
        capped += in.yearCapped;
        const Cents taxable = income - allowance - deductions - std::min(capped, in.yearCap);
        const Cents due = std::max<Cents>(0, roundHundredths(exactAnnualTax(taxable)) - withheld);
        withholding[i] = due;
        withheld += due;
    }
}

} // namespace

std::vector<Cents> withholdMonths2019(const AnnualInputs2019 &in, std::span<const Cents> wages) {
    std::vector<Cents> withholding(wages.size());
    withhold(in, wages, withholding);
    return withholding;
}

AnnualPlan2019 planAnnual2019(const AnnualInputs2019 &in) {
    assert(in.months >= 1 && in.months <= 12);
    const Cents bonus = optimalBonus2019(in);
    const Cents rest = in.pay - bonus;
    const Cents wage = rest / in.months;
    const auto centMoreMonths = static_cast<int>(rest % in.months);
    // On the stack: a payroll plans a row after another.
    std::array<Cents, 12> wages{};
    const auto months = static_cast<std::size_t>(in.months);
    for (std::size_t i = 0; i < months; ++i)
        wages[i] = wage + (i < static_cast<std::size_t>(centMoreMonths) ? 1 : 0);
    std::array<Cents, 12> withholding{};
    withhold(in, std::span<const Cents>(wages.data(), months), withholding);
    Cents monthsWithheld = 0;
    for (std::size_t i = 0; i < months; ++i)
        monthsWithheld += withholding[i];
    const Cents base = taxableBase(in);
    const Cents comprehensiveTax = roundHundredths(exactAnnualTax(base - bonus));
    const Cents bonusTax = roundHundredths(exactBonusTax(bonus));
    const Cents withheld = in.withheld + in.otherWithheld;
    const Cents total = comprehensiveTax - withheld + bonusTax;
    const Cents foldedTotal = roundHundredths(exactAnnualTax(base)) - withheld;
    // Made whole at once, each member once: a plan is made for every row.
    return AnnualPlan2019{bonus,
                          wage,
                          centMoreMonths,
                          withholding,
                          monthsWithheld,
                          comprehensiveTax,
                          bonusTax,
                          total,
                          roundHundredths(exactBonusTax(in.paidBonus)),
                          foldedTotal,
                          foldedTotal - total};
}

} // namespace tovanic::cents
