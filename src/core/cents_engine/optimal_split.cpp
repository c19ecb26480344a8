#include "core/cents_engine/optimal_split.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <numeric>

namespace tovanic::cents {

namespace {

// The most brackets a schedule may have here: the regions of a search are
// kept in a fixed array.
constexpr std::size_t kMostBrackets = 15;

// For each rate p in percent, the inverse of p / g modulo 100 / g, g =
// gcd(p, 100).
constexpr std::array<Cents, 100> kInverses = [] {
    std::array<Cents, 100> inverses{};
    for (Cents p = 1; p < 100; ++p) {
        const Cents g = std::gcd(p, Cents{100});
        const Cents modulus = 100 / g;
        for (Cents x = 0; x < modulus; ++x)
            if (p / g * x % modulus == 1 % modulus)
                inverses[static_cast<std::size_t>(p)] = x;
    }
    return inverses;
}();

// The rate and the quick deduction, in hundredths of a cent, of one level of
// a wage or of a bonus.
struct Level {
    Cents percent = 0;
    Cents deduction = 0;
};

// An exact tax of 0 or more hundredths rounded half up, and the residue
// (hundredths + 50) mod 100 that the rounding dropped.
struct Rounded {
    Cents cents;
    Cents residue;
};

Rounded rounded(Cents hundredths) {
    assert(hundredths >= 0);
    const auto shifted = static_cast<std::uint64_t>(hundredths + 50);
    const std::uint64_t cents = shifted / 100;
    return {static_cast<Cents>(cents), static_cast<Cents>(shifted - cents * 100)};
}

// A cut, one q where the brackets change (or 0, or the last q), or a
// stretch, the q from first to last between two cuts, with the levels the
// sweep found there.
struct Region {
    Cents first;
    Cents last;
    bool cut;
    int wageLevel;      // of q = first
    int nextWageLevel;  // of q + 1 = last + 1
    int highBonusLevel; // of the largest B, r = 0 of first
    int lowBonusLevel;  // of the smallest B, the top r of last
};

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
        : brackets_(schedule.brackets), allowance_(schedule.monthlyAllowance), S_(pay), m_(months),
          P_(paid), sum_(pay + paid), lastQ_(pay / months),
          levels_(static_cast<int>(schedule.brackets.size())) {
        assert(schedule.brackets.size() <= kMostBrackets);
        // B = 0 is taxed by the formula of the first bracket.
        assert(schedule.brackets.front().quickDeduction == 0);
    }

    LeastSplit run() {
        std::array<Region, 4 * kMostBrackets + 2> regions;
        const std::size_t count = sweep(regions.data());
        // The cuts first: the least before rounding is at one of them or
        // beside it, so that the stretches then meet a low bar.
        for (std::size_t i = 0; i < count; ++i)
            if (regions[i].cut)
                tryCut(regions[i]);
        for (std::size_t i = 0; i < count; ++i)
            if (!regions[i].cut)
                tryStretch(regions[i]);
        return LeastSplit{best_, shared_, allWageTotal_, paidTax_};
    }

  private:
    // Wage level 0 is untaxed (q up to the allowance), level j the bracket
    // j - 1; wageCut(j) is the last wage of level j.
    Level wageLevel(int level) const {
        if (level == 0)
            return {};
        const Bracket &bracket = brackets_[static_cast<std::size_t>(level - 1)];
        return {bracket.percent, bracket.quickDeduction * 100};
    }
    Cents wageCut(int level) const {
        if (level == levels_)
            return kNoUpper;
        return level == 0 ? allowance_
                          : allowance_ + brackets_[static_cast<std::size_t>(level - 1)].upper;
    }
    Cents exactWageTax(Cents wage, const Level &level) const {
        return (wage - allowance_) * level.percent - level.deduction;
    }

    // Bonus level k is the bracket k, up to bonusBound(k).
    Level bonusLevel(int level) const {
        const Bracket &bracket = brackets_[static_cast<std::size_t>(level)];
        return {bracket.percent, bracket.quickDeduction * 100};
    }
    Cents bonusBound(int level) const {
        return brackets_[static_cast<std::size_t>(level)].upper * 12;
    }
    // The last q with a B above the bound below `level`: beyond it every B
    // is at or below that bound, up to it the largest B above.
    Cents bonusCut(int level) const {
        return level == 0 ? kNoUpper : (sum_ - bonusBound(level - 1) - 1) / m_;
    }
    int bonusLevelOf(Cents bonus, int from) const {
        while (from < levels_ - 1 && bonusBound(from) < bonus)
            ++from;
        return from;
    }

    // The largest r of q: m - 1, but S mod m for the last q.
    Cents topR(Cents q) const { return q == lastQ_ ? S_ - lastQ_ * m_ : m_ - 1; }

    // 100 (least total + BT(P)): what the exact hundredths of a split, less
    // what rounding takes off, must not pass for it to cost the least.
    Cents bar() const { return 100 * (best_.total + paidTax_); }

    // The cuts and the stretches between them into regions, q rising from
    // 0 to the last; their number. On the way BT(P), and the split of all
    // wages, the least to start from.
    std::size_t sweep(Region *regions) {
        const int paidLevel = bonusLevelOf(P_, 0);
        paidTax_ =
            rounded(P_ * bonusLevel(paidLevel).percent - bonusLevel(paidLevel).deduction).cents;
        std::size_t count = 0;
        int wageLevel = 0;
        Cents nextWageCut = wageCut(0);
        int bonusLevel = bonusLevelOf(sum_, paidLevel); // of the largest B of q = 0, P + S
        Cents nextBonusCut = bonusCut(bonusLevel);
        for (Cents q = 0;;) {
            Region &cut = regions[count++];
            cut.first = cut.last = q;
            cut.cut = true;
            cut.wageLevel = wageLevel;
            cut.highBonusLevel = bonusLevel;
            while (nextWageCut <= q)
                nextWageCut = wageCut(++wageLevel);
            while (nextBonusCut <= q)
                nextBonusCut = bonusCut(--bonusLevel);
            cut.nextWageLevel = wageLevel;
            // The level of the smallest B: the bounds below every B beyond
            // this q are below every B here too.
            const Cents smallest = sum_ - q * m_ - topR(q);
            cut.lowBonusLevel = cut.highBonusLevel;
            while (cut.lowBonusLevel > bonusLevel && bonusBound(cut.lowBonusLevel - 1) >= smallest)
                --cut.lowBonusLevel;
            if (q == lastQ_)
                break;
            const Cents next = std::min({lastQ_, nextWageCut, nextBonusCut});
            if (next > q + 1) {
                Region &stretch = regions[count++];
                stretch =
                    Region{q + 1, next - 1, false, wageLevel, wageLevel, bonusLevel, bonusLevel};
            }
            q = next;
        }
        startFromAllWages(regions[count - 1]);
        return count;
    }

    // The split of all wages, b = 0: q the last, r = S mod m.
    void startFromAllWages(const Region &last) {
        const Cents top = topR(lastQ_);
        const Cents wageTax = rounded(exactWageTax(lastQ_, wageLevel(last.wageLevel))).cents;
        const Cents d =
            top > 0
                ? rounded(exactWageTax(lastQ_ + 1, wageLevel(last.nextWageLevel))).cents - wageTax
                : 0;
        allWageTotal_ = m_ * wageTax + top * d;
        best_ = makeSplit(S_, static_cast<int>(m_), lastQ_, static_cast<int>(top), wageTax,
                          wageTax + d, 0);
    }

    // The r of a cut from lo to hi whose B = H - r are in one bonus level,
    // level by level.
    template <class Visit> void forEachGroup(const Region &cut, Visit &&visit) const {
        const Cents top = topR(cut.first);
        const Cents H = sum_ - cut.first * m_;
        for (int level = cut.highBonusLevel; level >= cut.lowBonusLevel; --level) {
            const Cents lo = level == cut.highBonusLevel ? 0 : H - bonusBound(level);
            const Cents hi = level == cut.lowBonusLevel ? top : H - bonusBound(level - 1) - 1;
            visit(lo, hi, bonusLevel(level));
        }
    }

    // The exact hundredths of the splits of a stretch, K + slope x b, and
    // the most that rounding takes off them: 49 on each rounded tax
    // (untaxed wages lose nothing).
    struct Line {
        Cents K;
        Cents slope;
        Cents slack;
    };
    Line lineOf(const Level &wage, const Level &bonus) const {
        return Line{(S_ - m_ * allowance_) * wage.percent - m_ * wage.deduction +
                        P_ * bonus.percent - bonus.deduction,
                    bonus.percent - wage.percent, 49 * (wage.percent > 0 ? m_ + 1 : 1)};
    }

    // Keeps the split (q, r) if it costs less than the least so far, or as
    // much with a smaller bonus; `another`: some other bonus costs as much.
    void keep(Cents total, Cents q, Cents r, Cents wageTax, Cents d, Cents bonusTax, bool another) {
        const Cents bonus = S_ - q * m_ - r;
        if (total == best_.total) {
            shared_ = shared_ || another || bonus != best_.bonus;
            if (bonus >= best_.bonus)
                return;
        } else {
            shared_ = another;
        }
        best_ = Split{.bonus = bonus,
                      .wage = q,
                      .centMoreMonths = static_cast<int>(r),
                      .wageTax = wageTax,
                      .centMoreWageTax = r > 0 ? wageTax + d : wageTax,
                      .bonusTax = bonusTax - paidTax_,
                      .total = total};
    }

    // The splits (q, r), r from lo to hi, whose B = H - r share one bonus
    // level; wageTax = WT(q), d = WT(q + 1) - WT(q). Where d = 1 the total
    // rises with r but for a cent of bonus tax, never two running: the least
    // is at lo, and lo + 1 costs as much when B - 1 takes a cent off. Where
    // d = 0 it falls with r: the least is at hi, and hi - 1 costs as much
    // when B + 1 adds no cent.
    void tryGroup(Cents q, Cents wageTax, Cents d, Cents lo, Cents hi, Cents H, const Level &bonus,
                  bool twin) {
        const Cents r = d ? lo : hi;
        const Rounded bonusTax = rounded((H - r) * bonus.percent - bonus.deduction);
        const Cents total = m_ * wageTax + r * d + bonusTax.cents - paidTax_;
        if (total > best_.total)
            return;
        const bool neighbour = lo < hi && (d ? bonusTax.residue < bonus.percent
                                             : bonusTax.residue + bonus.percent < 100);
        if (d && neighbour)
            keep(total, q, r + 1, wageTax, d, bonusTax.cents - 1, true);
        else
            keep(total, q, r, wageTax, d, bonusTax.cents, neighbour || twin);
    }

    // Every r of a cut, in the groups of its bonus levels.
    void tryCut(const Region &cut) {
        const Cents q = cut.first;
        const Cents top = topR(q);
        const Cents H = sum_ - q * m_;
        const Cents wageTax = rounded(exactWageTax(q, wageLevel(cut.wageLevel))).cents;
        // No r here costs less than m months at WT(q) and the tax of the
        // smallest B.
        const Level lowest = bonusLevel(cut.lowBonusLevel);
        if (m_ * wageTax + rounded((H - top) * lowest.percent - lowest.deduction).cents - paidTax_ >
            best_.total)
            return;
        const Cents d =
            top > 0 ? rounded(exactWageTax(q + 1, wageLevel(cut.nextWageLevel))).cents - wageTax
                    : 0;
        forEachGroup(cut, [&](Cents lo, Cents hi, const Level &bonus) {
            tryGroup(q, wageTax, d, lo, hi, H, bonus, false);
        });
    }

    // One q of a stretch: every r from 0 to m - 1 in one group.
    void tryQ(Cents q, const Level &wage, const Level &bonus, bool twin) {
        const Rounded wageTax = rounded(exactWageTax(q, wage));
        const Cents d = m_ > 1 && wageTax.residue + wage.percent >= 100;
        tryGroup(q, wageTax.cents, d, 0, m_ - 1, sum_ - q * m_, bonus, twin);
    }

    // From the cheap end of a stretch while the exact hundredths, less the
    // most rounding takes off, stay within the least so far.
    void tryStretch(const Region &stretch) {
        const Level wage = wageLevel(stretch.wageLevel);
        const Level bonus = bonusLevel(stretch.highBonusLevel);
        const Line line = lineOf(wage, bonus);
        if (line.slope > 0) {
            // Dearer as b grows: from the smallest bonus, q = last, r = m - 1.
            for (Cents q = stretch.last; q >= stretch.first; --q) {
                if (line.K + line.slope * (S_ - q * m_ - (m_ - 1)) - line.slack > bar())
                    break;
                tryQ(q, wage, bonus, false);
            }
        } else if (line.slope < 0) {
            // Cheaper as b grows: from the largest bonus, q = first, r = 0.
            for (Cents q = stretch.first; q <= stretch.last; ++q) {
                if (line.K + line.slope * (S_ - q * m_) - line.slack > bar())
                    break;
                tryQ(q, wage, bonus, false);
            }
        } else {
            tryFlat(stretch, wage, line.K);
        }
    }

    // A stretch where wage and bonus share the rate p. For the least r of a
    // q (0 where d = 1, m - 1 where d = 0), 100 (total + BT(P)) = K +
    // 50 (m + 1) - (m z + r p + zb), z the residue of WT(q) and zb that of
    // the bonus tax. The residues repeat after `period` q: the top period
    // holds every total with its smallest bonus, and a q with one more period
    // below it in the stretch has a twin of its total. Stepping q down steps z
    // down by p mod 100, so every z of its class mod gcd(p, 100) comes once in
    // the top period. As zb is at most 99, a q whose m z + r p falls short of
    // what the least needs by more than 99 cannot cost the least: in each half
    // (d = 1: z from 100 - p up; d = 0: below) the z are tried from the top
    // down to that.
    void tryFlat(const Region &stretch, const Level &level, Cents K) {
        const Cents p = level.percent;
        const Cents g = std::gcd(p, Cents{100});
        const Cents period = 100 / g;
        const Cents zLast = ((stretch.last - allowance_) * p + 50) % 100;
        const auto topOfClass = [&](Cents z) { return z - ((z - zLast) % g + g) % g; };
        const auto needed = [&] { return K + 50 * (m_ + 1) - bar() - 99; };
        // The q of the top period whose residue is z: z(last - j) = z(last) -
        // j p. Within a half a lower z costs no less: once a z of it is tried
        // and another bonus is known to cost the least, only a smaller bonus
        // can still change the split.
        bool tried = false;
        const auto tryZ = [&](Cents z, Cents leastR) {
            const Cents j =
                (zLast - z + 100) % 100 / g * kInverses[static_cast<std::size_t>(p)] % period;
            const Cents q = stretch.last - j;
            if (j > stretch.last - stretch.first ||
                (tried && shared_ && S_ - q * m_ - leastR >= best_.bonus))
                return;
            tryQ(q, level, level, q - period >= stretch.first);
            tried = true;
        };
        for (Cents z = topOfClass(99); z >= 100 - p && m_ * z >= needed(); z -= g)
            tryZ(z, std::min<Cents>(1, m_ - 1));
        tried = false;
        for (Cents z = topOfClass(99 - p); z >= 0 && m_ * z + (m_ - 1) * p >= needed(); z -= g)
            tryZ(z, m_ - 1);
    }

    const std::span<const Bracket> brackets_;
    const Cents allowance_;
    const Cents S_;
    const Cents m_;
    const Cents P_;
    const Cents sum_;
    const Cents lastQ_;
    const int levels_;
    Cents paidTax_ = 0;
    Split best_;
    bool shared_ = false;
    Cents allWageTotal_ = 0;
};

} // namespace

Split splitAt(const Schedule &schedule, Cents pay, int months, Cents paid, Cents bonus) {
    const Cents rest = pay - bonus;
    const Cents q = rest / months;
    const int r = static_cast<int>(rest % months);
    return makeSplit(pay, months, q, r, wageTax(schedule, q), r > 0 ? wageTax(schedule, q + 1) : 0,
                     addedBonusTax(schedule, paid, bonus));
}

LeastSplit leastSplit(const Schedule &schedule, Cents pay, int months, Cents paid) {
    return Search(schedule, pay, months, paid).run();
}

Split preferredSplit(const Schedule &schedule, Cents pay, int months, Cents paid,
                     const LeastSplit &least, std::optional<Cents> preferredBonus) {
    if (least.shared && preferredBonus && *preferredBonus != least.split.bonus &&
        *preferredBonus >= 0 && *preferredBonus <= pay) {
        const Split preferred = splitAt(schedule, pay, months, paid, *preferredBonus);
        if (preferred.total == least.split.total)
            return preferred;
    }
    return least.split;
}

Split optimalSplit(const Schedule &schedule, Cents pay, int months, Cents paid,
                   std::optional<Cents> preferredBonus) {
    return preferredSplit(schedule, pay, months, paid, leastSplit(schedule, pay, months, paid),
                          preferredBonus);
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
        const Bracket &bracket = bracketHolding(schedule.brackets, amount, 12);
        return amount * bracket.percent - bracket.quickDeduction * 100;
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
    const LeastSplit least = leastSplit(schedule, pay, months, paid);
    if (!least.shared)
        return least.split;
    return preferredSplit(schedule, pay, months, paid, least,
                          unroundedOptimumBonus(schedule, pay, months, paid));
}

} // namespace tovanic::cents
