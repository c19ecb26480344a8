#include "core/money/optimal_split.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace tovanic::money {

namespace {

// The rate of the bracket of a month's wage, and of a bonus.
int wagePercent(const Schedule &schedule, Cents wage) {
    const Cents taxable = wage - schedule.monthlyAllowance;
    if (taxable <= 0)
        return 0;
    for (const Bracket &bracket : schedule.brackets)
        if (bracket.upper == kNoUpper || taxable <= bracket.upper)
            return bracket.percent;
    return schedule.brackets.back().percent;
}

int bonusPercent(const Schedule &schedule, Cents bonus) {
    for (const Bracket &bracket : schedule.brackets)
        if (bracket.upper == kNoUpper || bonus <= bracket.upper * 12)
            return bracket.percent;
    return schedule.brackets.back().percent;
}

class Search {
  public:
    Search(const Schedule &schedule, Cents pay, int months, Cents paid)
        : schedule_(schedule), S_(pay), m_(months), P_(paid), paidTax_(bonusTax(schedule, paid)),
          lastQ_(pay / months) {}

    Split run() {
        const std::vector<Cents> cuts = cutPoints();
        for (Cents q : cuts)
            tryCut(q);
        // The stretches between the cuts, and before the first.
        Cents from = 0;
        for (Cents cut : cuts) {
            if (from < cut)
                tryStretch(from, cut - 1);
            from = cut + 1;
        }
        return best_;
    }

  private:
    // The q where the wage months or the bonus change bracket, and the last.
    std::vector<Cents> cutPoints() const {
        std::vector<Cents> cuts{lastQ_};
        const Cents allowance = schedule_.monthlyAllowance;
        const Cents sum = P_ + S_;
        const auto add = [&](Cents q) {
            if (q >= 0 && q <= lastQ_)
                cuts.push_back(q);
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
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        return cuts;
    }

    // The largest r of q: m - 1, but S mod m for the last q.
    int topR(Cents q) const { return q == lastQ_ ? static_cast<int>(S_ - lastQ_ * m_) : m_ - 1; }

    // The total of the split (q, r), kept if it is the least so far (on a tie,
    // the smaller bonus).
    Cents tryAt(Cents q, int r) {
        const Split split = at(q, r);
        if (split.total < best_.total || (split.total == best_.total && split.bonus < best_.bonus))
            best_ = split;
        return split.total;
    }

    Split at(Cents q, int r) const {
        Split split;
        split.bonus = S_ - q * m_ - r;
        split.wage = q;
        split.centMoreMonths = r;
        split.wageTax = wageTax(schedule_, q);
        split.centMoreWageTax = r > 0 ? wageTax(schedule_, q + 1) : split.wageTax;
        split.bonusTax = bonusTax(schedule_, P_ + split.bonus) - paidTax_;
        split.total = (m_ - r) * split.wageTax + r * split.centMoreWageTax + split.bonusTax;
        return split;
    }

    // A cut: r = 0, 1 and the top r, and either side of a bonus bound.
    void tryCut(Cents q) {
        const int top = topR(q);
        std::vector<int> rs{0, 1, top};
        const Cents sum = P_ + S_;
        for (const Bracket &bracket : schedule_.brackets) {
            if (bracket.upper == kNoUpper)
                continue;
            const Cents onBound = sum - q * m_ - bracket.upper * 12; // the r with B on it
            if (onBound >= -1 && onBound <= top + 1)
                for (Cents r = onBound - 1; r <= onBound + 1; ++r)
                    rs.push_back(static_cast<int>(r));
        }
        for (int r : rs)
            if (r >= 0 && r <= top)
                tryAt(q, r);
    }

    // The most by which the residues of two splits of a stretch can differ,
    // in hundredths of a cent.
    Cents residueSpread(int wageRate, int bonusRate) const {
        return 99 * ((wageRate > 0 ? m_ : 0) + (bonusRate > 0 ? 1 : 0));
    }

    // A stretch of q from first to last, none a cut: every r from 0 to m - 1,
    // one wage bracket for q and q + 1, one bonus bracket for every B.
    void tryStretch(Cents first, Cents last) {
        const int wageRate = wagePercent(schedule_, first);
        const int bonusRate = bonusPercent(schedule_, P_ + S_ - first * m_);
        const Cents slope = bonusRate - wageRate; // hundredths of a cent per cent of bonus
        const Cents spread = residueSpread(wageRate, bonusRate);
        const int top = m_ - 1;

        if (slope > 0) {
            // Dearer as b grows: from the smallest bonus, q = last and r = top.
            const Cents anchorBonus = S_ - last * m_ - top;
            const Cents anchor = tryAt(last, top);
            for (Cents q = last; q >= first; --q) {
                const Cents reach = 100 * (best_.total - anchor) + spread;
                if (slope * (S_ - q * m_ - top - anchorBonus) > reach)
                    break;
                tryOneQ(q, top);
            }
        } else if (slope < 0) {
            // Cheaper as b grows: from the largest bonus, q = first and r = 0.
            const Cents anchorBonus = S_ - first * m_;
            const Cents anchor = tryAt(first, 0);
            for (Cents q = first; q <= last; ++q) {
                const Cents reach = 100 * (best_.total - anchor) + spread;
                if (-slope * (anchorBonus - (S_ - q * m_)) > reach)
                    break;
                tryOneQ(q, top);
            }
        } else {
            tryFlat(first, last, wageRate, spread);
        }
    }

    void tryOneQ(Cents q, int top) {
        tryAt(q, 0);
        if (top >= 1)
            tryAt(q, 1);
        if (top >= 2)
            tryAt(q, top);
    }

    // A stretch where wage and bonus share their rate.
    void tryFlat(Cents first, Cents last, int rate, Cents spread) {
        const int top = m_ - 1;
        const Cents anchor = tryAt(last, 0);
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
                tryAt(q, 0);
            }
            if (top >= 1 && centRaisesTax && z > seenZ[1]) {
                seenZ[1] = z;
                tryAt(q, 1);
            }
            if (top >= 1 && !centRaisesTax && z > seenZ[2]) {
                seenZ[2] = z;
                tryAt(q, top);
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
    Split split;
    split.bonus = bonus;
    split.wage = rest / months;
    split.centMoreMonths = static_cast<int>(rest % months);
    split.wageTax = wageTax(schedule, split.wage);
    split.centMoreWageTax =
        split.centMoreMonths > 0 ? wageTax(schedule, split.wage + 1) : split.wageTax;
    split.bonusTax = addedBonusTax(schedule, paid, bonus);
    split.total = (months - split.centMoreMonths) * split.wageTax +
                  split.centMoreMonths * split.centMoreWageTax + split.bonusTax;
    return split;
}

Split optimalSplit(const Schedule &schedule, Cents pay, int months, Cents paid,
                   std::optional<Cents> preferredBonus) {
    const Split least = Search(schedule, pay, months, paid).run();
    if (preferredBonus && *preferredBonus != least.bonus && *preferredBonus >= 0 &&
        *preferredBonus <= pay) {
        const Split preferred = splitAt(schedule, pay, months, paid, *preferredBonus);
        if (preferred.total == least.total)
            return preferred;
    }
    return least;
}

} // namespace tovanic::money
