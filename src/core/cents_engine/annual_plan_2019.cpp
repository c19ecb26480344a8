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

// Half up, of an exact tax of 0 or more, in unsigned division.
Cents roundExact(std::int64_t exact) {
    return static_cast<Cents>(static_cast<std::uint64_t>(exact + 50) / 100);
}

constexpr std::size_t kBonusBounds = std::size(kBracketsOctober2018) - 1;
constexpr std::size_t kAnnualBounds = std::size(kBracketsAnnual2019) - 1;

// Where the bonus tax changes its rule, rising: 12 x each bound (the bound's
// own bracket) and a cent above it (the next); none after the last.
constexpr auto kBonusCuts = [] {
    std::array<Cents, 2 * kBonusBounds + 1> cuts{};
    for (std::size_t i = 0; i < kBonusBounds; ++i) {
        cuts[2 * i] = kBracketsOctober2018[i].upper * 12;
        cuts[2 * i + 1] = kBracketsOctober2018[i].upper * 12 + 1;
    }
    cuts[2 * kBonusBounds] = kNoUpper;
    return cuts;
}();

// The bonus tax is never below 3 % of the bonus, the first rate: in each
// bracket it is least, against 3 %, on the bracket's first cent. The
// search's first exit counts on it.
constexpr bool bonusTaxAtLeastTheFirstRate() {
    for (std::size_t i = 1; i < std::size(kBracketsOctober2018); ++i) {
        const Bracket &bracket = kBracketsOctober2018[i];
        const Cents first = kBracketsOctober2018[i - 1].upper * 12 + 1;
        if (first * (bracket.percent - kBracketsOctober2018[0].percent) <
            bracket.quickDeduction * 100)
            return false;
    }
    return true;
}
static_assert(bonusTaxAtLeastTheFirstRate());

// The ends of the pieces of [0, S] on which both taxes are linear: 0, the
// bonus's cuts, the annual table's bounds and 0, and S.
constexpr std::size_t kMostCuts = 2 * kBonusBounds + kAnnualBounds + 3;

struct Cut {
    Cents b;
    std::int64_t unrounded; // U(b): the exact annual and bonus taxes, in hundredths of a cent
    std::int64_t exactB;    // the bonus's part of it
    // The rates on the piece that begins here, from b + 1 on; the annual
    // one 0 once T0 - b is 0 or less.
    int pa;
    int pb;
};

struct Cuts {
    std::array<Cut, kMostCuts> at;
    std::size_t count = 0;
    // The first of the least unrounded tax: U is linear between the cuts,
    // so this is the smallest b of the least U of all.
    std::size_t least = 0;
};

// The cuts of [0, S] on the base T0, rising, the bonus's merged with the
// annual table's (T0 - bound, highest bound first, and T0); `annual` is the
// bracket of T0 (T0 > 0) or -1. Each bracket is carried along from the cut
// before: b rises, T0 - b falls.
void cutPoints(Cents pay, Cents base, int annual, Cuts &cuts) {
    // Where T0 - b next meets a bound, or 0, and leaves the bracket `annual`.
    const auto annualCut = [&] {
        return annual > 0    ? base - kBracketsAnnual2019[annual - 1].upper
               : annual == 0 ? base
                             : kNoUpper;
    };
    Cents nextAnnual = annualCut();
    // The bonus's cuts at or below b: its bracket at b is passed / 2, and on
    // the piece after b (passed + 1) / 2.
    std::size_t passed = 0;
    std::int64_t least = 0;
    Cents b = 0;
    for (;;) {
        const auto a = static_cast<std::size_t>(annual);
        const std::int64_t exactA = annual >= 0 ? (base - b) * kBracketsAnnual2019[a].percent -
                                                      kBracketsAnnual2019[a].quickDeduction * 100
                                                : 0;
        const Bracket &bonus = kBracketsOctober2018[passed / 2];
        const std::int64_t exactB = b * bonus.percent - bonus.quickDeduction * 100;
        const std::int64_t unrounded = exactA + exactB;
        if (cuts.count == 0 || unrounded < least) {
            least = unrounded;
            cuts.least = cuts.count;
        }
        cuts.at[cuts.count++] = {b, unrounded, exactB,
                                 annual >= 0 ? kBracketsAnnual2019[a].percent : 0,
                                 kBracketsOctober2018[(passed + 1) / 2].percent};
        if (b >= pay)
            return;
        const Cents next = std::min({kBonusCuts[passed], nextAnnual, pay});
        passed += kBonusCuts[passed] == next ? 1 : 0;
        if (nextAnnual == next) {
            --annual;
            nextAnnual = annualCut();
        }
        b = next;
    }
}

// Whether the year's rounded tax at b, of unrounded U and bonus part Eb,
// is floor(U / 100), not one more. The two exact taxes are whole
// hundredths; with u = U mod 100 and rb = (Eb + 50) mod 100 the bonus's
// residue, the rounded tax is floor(U / 100) + 1 less 1 where rb > u (the
// residues then add up to u + 100, not u).
bool roundsDown(std::int64_t unrounded, std::int64_t exactB) {
    return (exactB + 50) % 100 > unrounded % 100;
}

// What the search settles on, with the exact taxes there (in hundredths
// of a cent) for the plan to round.
struct Choice {
    Cents bonus;
    std::int64_t exactA; // the annual tax of T0 - bonus
    std::int64_t exactB; // the bonus's own
    std::int64_t exact0; // the annual tax of T0: no bonus
};

// optimalBonus2019 on the base T0 (the argument is beside it). Inlined
// into the plan, which comes here for every row.
[[gnu::always_inline]] inline Choice chooseBonus(const AnnualInputs2019 &in, Cents base) {
    const int annual = bracketIndex<kBracketsAnnual2019, 1>(base);
    const Bracket &bracket = kBracketsAnnual2019[static_cast<std::size_t>(annual)];
    const std::int64_t exact0 = taxAt(bracket, base);
    const Choice none{0, exact0, 0, exact0};
    if (in.paidBonus > 0 || in.foldBonus || in.pay <= 0)
        return none;
    // No bonus saves more than (pa - 3 %) of itself before rounding, pa the
    // annual rate at T0, nor 1.48 cents more after: a cent and a half is
    // what the one rounding with no bonus and the two with one can give.
    const Cents untaxed = roundExact(exact0);
    if ((bracket.percent - kBracketsOctober2018[0].percent) * in.pay + 148 < 100 * 100)
        return none;
    Cuts cuts;
    cutPoints(in.pay, base, base > 0 ? annual : -1, cuts);
    const auto at = [exact0](Cents b, std::int64_t unrounded, std::int64_t exactB) {
        return Choice{b, unrounded - exactB, exactB, exact0};
    };
    // No b is taxed below floor(U / 100) of the least U, nor is the
    // unrounded optimum taxed above one more: the least tax is one of the
    // two. At the lowest the optimum is the plan; above it, only a b taxed
    // at the lowest is preferred to it, the smallest.
    const Cut &optimum = cuts.at[cuts.least];
    const std::int64_t lowest = optimum.unrounded / 100;
    const Choice atOptimum = at(optimum.b, optimum.unrounded, optimum.exactB);
    if (roundsDown(optimum.unrounded, optimum.exactB))
        return untaxed - lowest >= 100 ? atOptimum : none;
    if (untaxed - lowest < 100)
        return none; // less than a yuan saved
    // The lowest is reached only where U <= 100 x lowest + 98, as rb <=
    // 99. The cuts and pieces are taken rising, each piece from its
    // smallest b within that bound: the first found is the smallest.
    const std::int64_t bound = 100 * lowest + 98;
    for (std::size_t i = 0; i < cuts.count; ++i) {
        const Cut &from = cuts.at[i];
        if (from.unrounded <= bound && roundsDown(from.unrounded, from.exactB))
            return at(from.b, from.unrounded, from.exactB);
        if (i + 1 == cuts.count)
            break;
        const Cut &to = cuts.at[i + 1];
        // Inside the piece U moves by pb - pa a cent, the bonus's tax by pb.
        const int slope = from.pb - from.pa;
        const Cents inside = to.b - from.b - 1;
        if (slope >= 0) {
            // Rising from `from`. Where U stays, rb repeats after 100
            // cents: what the first 99 do not reach, the piece does not.
            const Cents steps =
                from.unrounded + slope > bound
                    ? 0
                    : std::min<Cents>(inside, slope > 0 ? (bound - from.unrounded) / slope : 99);
            std::int64_t unrounded = from.unrounded;
            std::int64_t exactB = from.exactB;
            for (Cents k = 1; k <= steps; ++k) {
                unrounded += slope;
                exactB += from.pb;
                if (roundsDown(unrounded, exactB))
                    return at(from.b + k, unrounded, exactB);
            }
        } else {
            // Falling to `to`: from the farthest cent below it within the
            // bound, rising.
            const Cents steps = std::min<Cents>(inside, (bound - to.unrounded) / -slope);
            for (Cents k = steps; k >= 1; --k) {
                const std::int64_t unrounded = to.unrounded - slope * k;
                const std::int64_t exactB = to.exactB - from.pb * k;
                if (roundsDown(unrounded, exactB))
                    return at(to.b - k, unrounded, exactB);
            }
        }
    }
    return untaxed - lowest - 1 >= 100 ? atOptimum : none;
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
    const Cents base = taxableBase(in);
    Cuts cuts;
    cutPoints(in.pay, base, base > 0 ? bracketIndex<kBracketsAnnual2019, 1>(base) : -1, cuts);
    return cuts.at[cuts.least].b;
}

Cents optimalBonus2019(const AnnualInputs2019 &in) {
    return chooseBonus(in, taxableBase(in)).bonus;
}

namespace {

// The annual table's bounds below and above each bracket, for the
// withholding to carry its bracket from month to month.
constexpr auto kAnnualLower = [] {
    std::array<Cents, std::size(kBracketsAnnual2019)> lower{};
    lower[0] = -1; // the taxable income is 0 or more
    for (std::size_t i = 1; i < lower.size(); ++i)
        lower[i] = kBracketsAnnual2019[i - 1].upper;
    return lower;
}();

// withholdMonths2019 into `withholding`, of zeros, month i + 1 paid
// wageOf(i) and none more than `largestWage`; returns what they withhold
// in all. The allowance and the deductions of the months so far grow a
// month's worth at a time rather than being multiplied out each month, and
// the bracket is carried from month to month: the taxable income moves by
// a month's wage less its deductions, seldom across a bound.
template <typename WageOf>
Cents withhold(const AnnualInputs2019 &in, std::size_t months, WageOf wageOf, Cents largestWage,
               Cents *withholding) {
    Cents income = in.wagesPaid;
    Cents withheld = in.withheld;
    const int here = in.monthsWorked; // months here before the first left
    const Cents monthly = in.special + in.additional;
    Cents allowance = in.lowIncomeLastYear ? kYearAllowance2019
                      : in.firstJob        ? kMonthlyAllowance2019 * (12 - in.months)
                                           : kMonthlyAllowance2019 * here;
    const Cents allowanceStep = in.lowIncomeLastYear ? 0 : kMonthlyAllowance2019;
    // Where no wage passes a month's allowance and deductions, the taxable
    // income and its tax do not rise after the first month, and no month
    // after it withholds: most payrolls of small wages.
    const std::size_t taxed =
        largestWage <= allowanceStep + monthly ? std::min<std::size_t>(months, 1) : months;
    Cents deductions = monthly * here;
    Cents capped = in.yearCapped * here; // before its cap
    std::size_t a = 0;
    for (std::size_t i = 0; i < taxed; ++i) {
        income += wageOf(i);
        allowance += allowanceStep;
        deductions += monthly;
        capped += in.yearCapped;
        const Cents taxable =
            std::max<Cents>(0, income - allowance - deductions - std::min(capped, in.yearCap));
        while (taxable > kBracketsAnnual2019[a].upper)
            ++a;
        while (taxable <= kAnnualLower[a])
            --a;
        const Cents tax = roundExact(taxable * kBracketsAnnual2019[a].percent -
                                     kBracketsAnnual2019[a].quickDeduction * 100);
        const Cents due = std::max<Cents>(0, tax - withheld);
        withholding[i] = due;
        withheld += due;
    }
    return withheld - in.withheld;
}

} // namespace

std::vector<Cents> withholdMonths2019(const AnnualInputs2019 &in, std::span<const Cents> wages) {
    std::vector<Cents> withholding(wages.size());
    const Cents largest = wages.empty() ? 0 : *std::max_element(wages.begin(), wages.end());
    withhold(
        in, wages.size(), [&](std::size_t i) { return wages[i]; }, largest, withholding.data());
    return withholding;
}

AnnualPlan2019 planAnnual2019(const AnnualInputs2019 &in) {
    assert(in.months >= 1 && in.months <= 12);
    const Cents base = taxableBase(in);
    const Choice choice = chooseBonus(in, base);
    AnnualPlan2019 plan;
    plan.bonus = choice.bonus;
    const Cents rest = in.pay - choice.bonus;
    const Cents wage = rest / in.months;
    const auto centMoreMonths = static_cast<std::size_t>(rest % in.months);
    plan.wage = wage;
    plan.centMoreMonths = static_cast<int>(centMoreMonths);
    // The wages are not kept: the first r months are paid a cent more.
    plan.monthsWithheld = withhold(
        in, static_cast<std::size_t>(in.months),
        [&](std::size_t i) { return wage + (i < centMoreMonths ? 1 : 0); },
        wage + (centMoreMonths > 0 ? 1 : 0), plan.withholding.data());
    plan.comprehensiveTax = roundExact(choice.exactA);
    plan.bonusTax = roundExact(choice.exactB);
    const Cents withheld = in.withheld + in.otherWithheld;
    plan.total = plan.comprehensiveTax - withheld + plan.bonusTax;
    plan.paidBonusTax = roundExact(exactBonusTax(in.paidBonus));
    plan.foldedTotal = roundExact(choice.exact0) - withheld;
    plan.saving = plan.foldedTotal - plan.total;
    return plan;
}

} // namespace tovanic::cents
