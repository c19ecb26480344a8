#include "core/cents_engine/annual_plan_2019.h"

#include "core/cents_engine/schedules.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace tovanic::cents {

namespace {

constexpr Cents kMonthlyAllowance2019 = 500000;
constexpr Cents kYearAllowance2019 = 12 * kMonthlyAllowance2019;

// A table's exact tax of an amount in hundredths of a cent: the bracket that
// holds amount <= bound x scale; nothing on 0 or less.
std::int64_t exactTax(std::span<const Bracket> brackets, Cents amount, Cents scale) {
    if (amount <= 0)
        return 0;
    const Bracket &bracket = bracketHolding(brackets, amount, scale);
    return amount * bracket.percent - bracket.quickDeduction * 100;
}

std::int64_t exactAnnualTax(Cents taxable) {
    return exactTax(kBracketsAnnual2019, taxable, 1);
}

std::int64_t exactBonusTax(Cents bonus) {
    return exactTax(kBracketsOctober2018, bonus, 12);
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

// The ends of the pieces of [0, S] on which both taxes are linear, rising,
// without repeats, into cuts; their number.
constexpr std::size_t kMostCuts =
    2 * std::size(kBracketsOctober2018) + std::size(kBracketsAnnual2019) + 3;

std::size_t cutPoints(Cents pay, Cents base, std::array<Cents, kMostCuts> &cuts) {
    std::size_t count = 0;
    const auto add = [&](Cents b) {
        if (b >= 0 && b <= pay)
            cuts[count++] = b;
    };
    add(0);
    add(pay);
    for (const Bracket &bracket : kBracketsOctober2018) {
        if (bracket.upper == kNoUpper)
            continue;
        add(bracket.upper * 12);
        add(bracket.upper * 12 + 1);
    }
    add(base);
    for (const Bracket &bracket : kBracketsAnnual2019)
        if (bracket.upper != kNoUpper)
            add(base - bracket.upper);
    std::sort(cuts.begin(), cuts.begin() + count);
    return static_cast<std::size_t>(std::unique(cuts.begin(), cuts.begin() + count) - cuts.begin());
}

// The year tax on a piece of [0, S] where both taxes keep one bracket each:
// the two rules, found once at a bonus inside the piece.
class PieceTax {
  public:
    PieceTax(Cents base, Cents inside)
        : base_(base),
          annual_(base_ - inside > 0 ? &bracketHolding(kBracketsAnnual2019, base_ - inside, 1)
                                     : nullptr),
          bonus_(inside > 0 ? &bracketHolding(kBracketsOctober2018, inside, 12) : nullptr) {}

    // The rounded tax of the bonus b, in cents.
    Cents at(Cents b) const {
        Cents tax = 0;
        if (annual_ && base_ - b > 0)
            tax += roundHundredths((base_ - b) * annual_->percent - annual_->quickDeduction * 100);
        if (bonus_ && b > 0)
            tax += roundHundredths(b * bonus_->percent - bonus_->quickDeduction * 100);
        return tax;
    }

    // What a cent more of bonus adds before rounding, in hundredths of a cent.
    std::int64_t slope() const {
        return (bonus_ ? bonus_->percent : 0) - (annual_ ? annual_->percent : 0);
    }

  private:
    Cents base_;
    const Bracket *annual_;
    const Bracket *bonus_;
};

// The first least of the unrounded tax over the cuts.
Cents unroundedOptimum(Cents pay, Cents base) {
    std::array<Cents, kMostCuts> cuts;
    const std::size_t count = cutPoints(pay, base, cuts);
    Cents best = 0;
    std::int64_t least = unroundedYearTaxOn(base, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t tax = unroundedYearTaxOn(base, cuts[i]);
        if (tax < least) { // the cuts rise: on a tie the smaller stays
            least = tax;
            best = cuts[i];
        }
    }
    return best;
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
    return unroundedOptimum(in.pay, taxableBase(in));
}

Cents optimalBonus2019(const AnnualInputs2019 &in) {
    if (in.paidBonus > 0 || in.foldBonus || in.pay <= 0)
        return 0;
    const Cents base = taxableBase(in);
    std::array<Cents, kMostCuts> cuts;
    const std::size_t count = cutPoints(in.pay, base, cuts);
    Cents best = 0;
    const Cents none = yearTaxOn(base, 0);
    Cents least = none;
    const auto tryRange = [&](Cents from, Cents to) {
        for (Cents b = from; b <= to; ++b) {
            const Cents tax = yearTaxOn(base, b);
            if (tax < least || (tax == least && b < best)) {
                least = tax;
                best = b;
            }
        }
    };
    // Each piece [cuts[i], cuts[i + 1]]: from its cheap end, only as far as
    // the rounding residues (two of 0 to 99 hundredths) can make up for the
    // slope, and never beyond 100 cents.
    constexpr std::int64_t kSpread = 2 * 99;
    const auto tryOne = [&](Cents b, Cents tax) {
        if (tax < least || (tax == least && b < best)) {
            least = tax;
            best = b;
        }
    };
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const Cents from = cuts[i];
        const Cents to = cuts[i + 1];
        if (to - from < 2) {
            tryRange(from, to);
            continue;
        }
        const PieceTax piece(base, from + (to - from) / 2);
        const std::int64_t slope = piece.slope();
        if (slope < 0) {
            const Cents anchor = piece.at(to);
            tryOne(to, anchor);
            for (Cents b = to - 1; b >= std::max(from, to - 99); --b) {
                if (-slope * (to - b) > 100 * (least - anchor) + kSpread)
                    break;
                tryOne(b, piece.at(b));
            }
        } else {
            const Cents anchor = piece.at(from);
            tryOne(from, anchor);
            if (slope == 0 && 100 * (anchor - least) > kSpread)
                continue; // nothing on this flat piece reaches the least
            for (Cents b = from + 1; b <= std::min(to, from + 99); ++b) {
                if (slope * (b - from) > 100 * (least - anchor) + kSpread)
                    break;
                tryOne(b, piece.at(b));
            }
        }
    }
    if (none - least < 100)
        return 0; // less than a yuan saved
    const Cents preferred = unroundedOptimum(in.pay, base);
    if (preferred != best && yearTaxOn(base, preferred) == least)
        return preferred;
    return best;
}

namespace {

// withholdMonths2019 into `withholding`, a month for each wage.
void withhold(const AnnualInputs2019 &in, std::span<const Cents> wages,
              std::span<Cents> withholding) {
    Cents income = in.wagesPaid;
    Cents withheld = in.withheld;
    int here = in.monthsWorked;  // months here so far
    int ofYear = 12 - in.months; // months of the year so far
    for (std::size_t i = 0; i < wages.size(); ++i) {
        income += wages[i];
        ++here;
        ++ofYear;
        const Cents allowance = in.lowIncomeLastYear ? kYearAllowance2019
                                : in.firstJob        ? kMonthlyAllowance2019 * ofYear
                                                     : kMonthlyAllowance2019 * here;
        const Cents taxable = std::max<Cents>(0, income - allowance - deductionsOfMonths(in, here));
        const Cents due = std::max<Cents>(0, annualTax2019(taxable) - withheld);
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
    AnnualPlan2019 plan;
    plan.bonus = optimalBonus2019(in);
    const Cents rest = in.pay - plan.bonus;
    plan.wage = rest / in.months;
    plan.centMoreMonths = static_cast<int>(rest % in.months);
    // On the stack: a payroll plans a row after another.
    std::array<Cents, 12> wages{};
    const auto months = static_cast<std::size_t>(in.months);
    for (std::size_t i = 0; i < months; ++i)
        wages[i] = plan.wage + (i < static_cast<std::size_t>(plan.centMoreMonths) ? 1 : 0);
    withhold(in, std::span<const Cents>(wages.data(), months), plan.withholding);
    for (std::size_t i = 0; i < months; ++i)
        plan.monthsWithheld += plan.withholding[i];
    plan.comprehensiveTax = annualTax2019(annualTaxable2019(in, plan.bonus));
    plan.bonusTax = separateBonusTax2019(plan.bonus);
    const Cents withheld = in.withheld + in.otherWithheld;
    plan.total = plan.comprehensiveTax - withheld + plan.bonusTax;
    plan.paidBonusTax = separateBonusTax2019(in.paidBonus);
    plan.foldedTotal = annualTax2019(annualTaxable2019(in, 0)) - withheld;
    plan.saving = plan.foldedTotal - plan.total;
    return plan;
}

} // namespace tovanic::cents
