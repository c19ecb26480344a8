#include "core/cents_engine/optimal_split.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <numeric>

namespace tovanic::cents {

namespace {

// The most brackets a schedule may have here: the cut points of a search
// are kept in a fixed array.
constexpr std::size_t kMostBrackets = 15;

// One bracket's rule on an amount: (amount - base) x percent - deduction, in
// hundredths of a cent, and nothing at or below the base.
struct Rule {
    Cents base = 0;
    int percent = 0;
    Cents deduction = 0; // hundredths of a cent

    Cents tax(Cents amount) const {
        const Cents taxable = amount - base;
        return taxable <= 0 ? 0 : roundHundredths(taxable * percent - deduction);
    }
};

// The rule of the bracket of a month's wage, and of a bonus.
Rule wageRule(const Schedule &schedule, Cents wage) {
    const Cents taxable = wage - schedule.monthlyAllowance;
    if (taxable <= 0)
        return Rule{schedule.monthlyAllowance, 0, 0};
    const Bracket &bracket = bracketHolding(schedule.brackets, taxable, 1);
    return Rule{schedule.monthlyAllowance, bracket.percent, bracket.quickDeduction * 100};
}

Rule bonusRule(const Schedule &schedule, Cents bonus) {
    const Bracket &bracket = bracketHolding(schedule.brackets, bonus, 12);
    return Rule{0, bracket.percent, bracket.quickDeduction * 100};
}

// The split of b = pay - months q - r from the taxes of its parts.
Split makeSplit(Cents pay, int months, Cents q, int r, Cents wageTaxOfQ, Cents wageTaxOfQPlusOne,
                Cents bonusTax) {
    Split split;
    split.bonus = pay - q * months - r;
    split.wage = q;
    split.centMoreMonths = r;
    split.wageTax = wageTaxOfQ;
    split.centMoreWageTax = r > 0 ? wageTaxOfQPlusOne : wageTaxOfQ;
    split.bonusTax = bonusTax;
    split.total = (months - r) * split.wageTax + r * split.centMoreWageTax + bonusTax;
    return split;
}

class Search {
  public:
    Search(const Schedule &schedule, Cents pay, int months, Cents paid)
        : schedule_(schedule), S_(pay), m_(months), P_(paid), paidTax_(bonusTax(schedule, paid)),
          lastQ_(pay / months) {}

    // Starts from a split already known, so that what cannot beat it is
    // passed over from the first.
    void startFrom(const Split &split) { best_ = split; }

    Split run() {
        assert(schedule_.brackets.size() <= kMostBrackets);
        std::array<Cents, 2 * kMostBrackets + 2> cuts;
        const std::size_t count = cutPoints(cuts.data());
        for (std::size_t i = 0; i < count; ++i)
            tryCut(cuts[i]);
        // The stretches between the cuts, and before the first.
        Cents from = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (from < cuts[i])
                tryStretch(from, cuts[i] - 1);
            from = cuts[i] + 1;
        }
        return best_;
    }

  private:
    // The q where the wage months or the bonus change bracket, and the last,
    // in rising order, into cuts; their number.
    std::size_t cutPoints(Cents *cuts) const {
        std::size_t count = 0;
        cuts[count++] = lastQ_;
        const Cents allowance = schedule_.monthlyAllowance;
        const Cents sum = P_ + S_;
        const auto add = [&](Cents q) {
            if (q >= 0 && q < lastQ_)
                cuts[count++] = q;
        };
        add(allowance); // q untaxed, q + 1 taxed
        for (const Bracket &bracket : schedule_.brackets) {
            if (bracket.upper == kNoUpper)
                continue;
            add(allowance + bracket.upper);
            // B = sum - m q - r runs from sum - m q - m + 1 to sum - m q.
            const Cents bound = bracket.upper * 12;
            if (sum - bound - 1 >= 0)
                add((sum - bound - 1) / m_);
        }
        std::sort(cuts, cuts + count);
        return static_cast<std::size_t>(std::unique(cuts, cuts + count) - cuts);
    }

    // The largest r of q: m - 1, but S mod m for the last q.
    int topR(Cents q) const { return q == lastQ_ ? static_cast<int>(S_ - lastQ_ * m_) : m_ - 1; }

    // The total of the split (q, r) within a stretch, whose brackets are
    // known, kept if it is the least so far.
    Cents tryAt(Cents q, int r, const Rule &wage, const Rule &bonus) {
        const Cents bonusOfSplit = S_ - q * m_ - r;
        const Split split = makeSplit(S_, m_, q, r, wage.tax(q), r > 0 ? wage.tax(q + 1) : 0,
                                      bonus.tax(P_ + bonusOfSplit) - paidTax_);
        return keep(split);
    }

    // Keeps a split if it is the least so far (on a tie, the smaller bonus).
    Cents keep(const Split &split) {
        if (split.total < best_.total || (split.total == best_.total && split.bonus < best_.bonus))
            best_ = split;
        return split.total;
    }

    // A cut: r = 0, 1 and the top r, and either side of a bonus bound. The
    // months' taxes are those of q and q + 1 for every r.
    void tryCut(Cents q) {
        const int top = topR(q);
        const Cents wageTaxOfQ = wageTax(schedule_, q);
        // No r of this q costs less than m months at WT(q) and the bonus
        // tax of its smallest bonus.
        if (m_ * wageTaxOfQ + bonusTax(schedule_, P_ + S_ - q * m_ - top) - paidTax_ > best_.total)
            return;
        const Cents wageTaxOfQPlusOne = top > 0 ? wageTax(schedule_, q + 1) : wageTaxOfQ;
        // One bonus bracket for every r, unless B crosses a bound here.
        const Cents highest = P_ + S_ - q * m_;
        const Rule bonus = bonusRule(schedule_, highest);
        const bool oneBracket = bonus.percent == bonusRule(schedule_, highest - top).percent;
        const auto tryR = [&](int r) {
            const Cents bonusOfSplit = S_ - q * m_ - r;
            const Cents added = (oneBracket ? bonus.tax(P_ + bonusOfSplit)
                                            : bonusTax(schedule_, P_ + bonusOfSplit)) -
                                paidTax_;
            const Split split = makeSplit(S_, m_, q, r, wageTaxOfQ, wageTaxOfQPlusOne, added);
            keep(split);
        };
        tryR(0);
        if (top >= 1)
            tryR(1);
        if (top >= 2)
            tryR(top);
        const Cents sum = P_ + S_;
        for (const Bracket &bracket : schedule_.brackets) {
            if (bracket.upper == kNoUpper)
                continue;
            const Cents onBound = sum - q * m_ - bracket.upper * 12; // the r with B on it
            for (Cents r = std::max<Cents>(onBound - 1, 2);
                 r <= std::min<Cents>(onBound + 1, top - 1); ++r)
                tryR(static_cast<int>(r));
        }
    }

    // The most by which the residues of two splits of a stretch can differ,
    // in hundredths of a cent.
    Cents residueSpread(int wageRate, int bonusRate) const {
        return 99 * ((wageRate > 0 ? m_ : 0) + (bonusRate > 0 ? 1 : 0));
    }

    // A stretch of q from first to last, none a cut: every r from 0 to m - 1,
    // one wage bracket for q and q + 1, one bonus bracket for every B.
    void tryStretch(Cents first, Cents last) {
        const Rule wage = wageRule(schedule_, first);
        const Rule bonus = bonusRule(schedule_, P_ + S_ - first * m_);
        const Cents slope = bonus.percent - wage.percent; // hundredths of a cent per cent of bonus
        const Cents spread = residueSpread(wage.percent, bonus.percent);
        const int top = m_ - 1;

        if (slope > 0) {
            // Dearer as b grows: from the smallest bonus, q = last and r = top.
            const Cents anchorBonus = S_ - last * m_ - top;
            const Cents anchor = tryAt(last, top, wage, bonus);
            for (Cents q = last; q >= first; --q) {
                const Cents reach = 100 * (best_.total - anchor) + spread;
                if (slope * (S_ - q * m_ - top - anchorBonus) > reach)
                    break;
                tryOneQ(q, top, wage, bonus);
            }
        } else if (slope < 0) {
            // Cheaper as b grows: from the largest bonus, q = first and r = 0.
            const Cents anchorBonus = S_ - first * m_;
            const Cents anchor = tryAt(first, 0, wage, bonus);
            for (Cents q = first; q <= last; ++q) {
                const Cents reach = 100 * (best_.total - anchor) + spread;
                if (-slope * (anchorBonus - (S_ - q * m_)) > reach)
                    break;
                tryOneQ(q, top, wage, bonus);
            }
        } else {
            tryFlat(first, last, wage, bonus, spread);
        }
    }

    void tryOneQ(Cents q, int top, const Rule &wage, const Rule &bonus) {
        tryAt(q, 0, wage, bonus);
        if (top >= 1)
            tryAt(q, 1, wage, bonus);
        if (top >= 2)
            tryAt(q, top, wage, bonus);
    }

    // A stretch where wage and bonus share their rate.
    void tryFlat(Cents first, Cents last, const Rule &wage, const Rule &bonus, Cents spread) {
        const int top = m_ - 1;
        const int rate = wage.percent;
        const Cents anchor = tryAt(last, 0, wage, bonus);
        if (100 * anchor - spread > 100 * best_.total)
            return; // no split here can reach the least
        const Cents period = 100 / std::gcd(rate, 100);
        const Cents stop = std::max(first, last - period + 1);
        int seenZ[3] = {-1, -1, -1}; // the best z tried for r = 0, 1 and top
        int z = static_cast<int>(((last - schedule_.monthlyAllowance) * rate + 50) % 100);
        for (Cents q = last; q >= stop; --q) {
            const bool centRaisesTax = z + rate >= 100; // d = 1
            if (z > seenZ[0]) {
                seenZ[0] = z;
                tryAt(q, 0, wage, bonus);
            }
            if (top >= 1 && centRaisesTax && z > seenZ[1]) {
                seenZ[1] = z;
                tryAt(q, 1, wage, bonus);
            }
            if (top >= 1 && !centRaisesTax && z > seenZ[2]) {
                seenZ[2] = z;
                tryAt(q, top, wage, bonus);
            }
            z = (z - rate + 100) % 100;
        }
    }

    const Schedule &schedule_;
    const Cents S_;
    const int m_;
    const Cents P_;
    const Cents paidTax_;
    const Cents lastQ_;
    Split best_{0, 0, 0, 0, 0, 0, kNoUpper};
};

} // namespace

Split splitAt(const Schedule &schedule, Cents pay, int months, Cents paid, Cents bonus) {
    const Cents rest = pay - bonus;
    const Cents q = rest / months;
    const int r = static_cast<int>(rest % months);
    return makeSplit(pay, months, q, r, wageTax(schedule, q), r > 0 ? wageTax(schedule, q + 1) : 0,
                     addedBonusTax(schedule, paid, bonus));
}

Split optimalSplit(const Schedule &schedule, Cents pay, int months, Cents paid,
                   std::optional<Cents> preferredBonus) {
    Search search(schedule, pay, months, paid);
    if (preferredBonus && *preferredBonus >= 0 && *preferredBonus <= pay)
        search.startFrom(splitAt(schedule, pay, months, paid, *preferredBonus));
    const Split least = search.run();
    if (preferredBonus && *preferredBonus != least.bonus && *preferredBonus >= 0 &&
        *preferredBonus <= pay) {
        const Split preferred = splitAt(schedule, pay, months, paid, *preferredBonus);
        if (preferred.total == least.total)
            return preferred;
    }
    return least;
}

std::int64_t unroundedTotal(const Schedule &schedule, Cents pay, int months, Cents paid,
                            Cents bonus) {
    // The months' taxable income together, and the bonus's exact tax.
    const Cents taxable = pay - bonus - months * schedule.monthlyAllowance;
    std::int64_t wages = 0;
    if (taxable > 0) {
        for (const Bracket &bracket : schedule.brackets) {
            if (bracket.upper == kNoUpper || taxable <= bracket.upper * months) {
                wages = taxable * bracket.percent - months * bracket.quickDeduction * 100;
                break;
            }
        }
    }
    const auto exactBonusTax = [&](Cents amount) -> std::int64_t {
        if (amount <= 0)
            return 0;
        const Rule rule = bonusRule(schedule, amount);
        return amount * rule.percent - rule.deduction;
    };
    return wages + exactBonusTax(paid + bonus) - exactBonusTax(paid);
}

Cents unroundedOptimumBonus(const Schedule &schedule, Cents pay, int months, Cents paid) {
    Cents best = 0;
    std::int64_t least = unroundedTotal(schedule, pay, months, paid, 0);
    const auto consider = [&](Cents bonus) {
        if (bonus < 0 || bonus > pay)
            return;
        const std::int64_t total = unroundedTotal(schedule, pay, months, paid, bonus);
        if (total < least || (total == least && bonus < best)) {
            least = total;
            best = bonus;
        }
    };
    consider(pay);
    consider(pay - months * schedule.monthlyAllowance);
    for (const Bracket &bracket : schedule.brackets) {
        if (bracket.upper == kNoUpper)
            continue;
        consider(pay - months * (schedule.monthlyAllowance + bracket.upper));
        consider(bracket.upper * 12 - paid);
    }
    return best;
}

Split planMonthly(const Schedule &schedule, Cents pay, int months, Cents paid) {
    return optimalSplit(schedule, pay, months, paid,
                        unroundedOptimumBonus(schedule, pay, months, paid));
}

} // namespace tovanic::cents
