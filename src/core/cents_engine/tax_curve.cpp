#include "core/cents_engine/tax_curve.h"

#include "core/cents_engine/optimal_split.h"

#include <algorithm>

namespace tovanic::cents {

namespace {

// What the bonus b adds to the tax of the one-time bonuses.
Cents bonusTaxOf(const Rules &rules, const AnnualInputs2019 &in, Cents bonus) {
    if (rules.model == TaxModel::Annual)
        return separateBonusTax2019(bonus);
    return addedBonusTax(rules.monthly, in.paidBonus, bonus);
}

// The bonus less its tax.
Cents netBonus(const Rules &rules, const AnnualInputs2019 &in, Cents bonus) {
    return bonus - bonusTaxOf(rules, in, bonus);
}

// The bonus that takes the sum of the one-time bonuses to `sum`: under 2019
// the bonus is taxed on its own, under monthly rules with those paid.
Cents bonusWhereSumIs(const Rules &rules, const AnnualInputs2019 &in, Cents sum) {
    return rules.model == TaxModel::Annual ? sum : sum - in.paidBonus;
}

std::vector<Cents> cuts(const Rules &rules, const AnnualInputs2019 &in) {
    std::vector<Cents> cuts;
    const auto add = [&](Cents b) {
        if (b >= 0 && b <= in.pay)
            cuts.push_back(b);
    };
    add(0);
    add(in.pay);
    for (const Bracket &bracket : rules.monthly.brackets) {
        if (bracket.upper == kNoUpper)
            continue;
        const Cents bound = bonusWhereSumIs(rules, in, bracket.upper * 12);
        add(bound);
        add(bound + 1);
    }
    if (rules.model == TaxModel::Annual) {
        // annualTaxable2019 falls a cent a cent of bonus until it is 0.
        const Cents taxable = annualTaxable2019(in, 0);
        if (taxable > 0) {
            add(taxable);
            for (const Bracket &bracket : rules.annual.brackets)
                if (bracket.upper != kNoUpper)
                    add(taxable - bracket.upper);
        }
    } else {
        const Cents allowance = rules.monthly.monthlyAllowance;
        add(in.pay - in.months * allowance);
        for (const Bracket &bracket : rules.monthly.brackets)
            if (bracket.upper != kNoUpper)
                add(in.pay - in.months * (allowance + bracket.upper));
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// The dead zones after each bound of the bonus table that the bonuses from 0
// to the pay cross. Within one bracket a cent more of bonus adds 0 or 1 cent
// of tax (every rate is below 100 %), so the net bonus never falls there and
// the first bonus that nets as much as the bound is found by halving.
std::vector<DeadZone> deadZones(const Rules &rules, const AnnualInputs2019 &in) {
    std::vector<DeadZone> zones;
    const auto brackets = rules.monthly.brackets;
    for (std::size_t i = 0; i + 1 < brackets.size(); ++i) {
        const Cents from = bonusWhereSumIs(rules, in, brackets[i].upper * 12);
        if (from < 0 || from >= in.pay)
            continue;
        const Cents end =
            brackets[i + 1].upper == kNoUpper
                ? in.pay
                : std::min(in.pay, bonusWhereSumIs(rules, in, brackets[i + 1].upper * 12));
        const Cents atBound = netBonus(rules, in, from);
        Cents low = from + 1, high = end;
        if (netBonus(rules, in, high) < atBound) {
            zones.push_back({from, high + 1}); // cut short by the pay
            continue;
        }
        while (low < high) {
            const Cents middle = low + (high - low) / 2;
            if (netBonus(rules, in, middle) >= atBound)
                high = middle;
            else
                low = middle + 1;
        }
        if (low > from + 1)
            zones.push_back({from, low});
    }
    return zones;
}

} // namespace

Cents curveTotal(const Rules &rules, const AnnualInputs2019 &in, Cents bonus) {
    if (rules.model == TaxModel::Annual)
        return yearTax2019(in, bonus) - in.withheld - in.otherWithheld;
    return splitAt(rules.monthly, in.pay, in.months, in.paidBonus, bonus).total;
}

TaxCurve taxCurve(const Rules &rules, const AnnualInputs2019 &in) {
    TaxCurve curve;
    curve.allWageTotal = curveTotal(rules, in, 0);
    // Under 2019 a bonus is taxed on its own once a year, and not at all once
    // a bonus has been paid or the separate taxation has ended: whatever is
    // called a bonus then is paid as wages, and the year costs the same.
    if (rules.model == TaxModel::Annual && (in.paidBonus > 0 || in.foldBonus)) {
        curve.points = {{0, curve.allWageTotal}, {in.pay, curve.allWageTotal}};
        return curve;
    }
    for (const Cents bonus : cuts(rules, in))
        curve.points.push_back({bonus, curveTotal(rules, in, bonus)});
    curve.deadZones = deadZones(rules, in);
    return curve;
}

} // namespace tovanic::cents
