#include "core/cents_engine/settlement_2019.h"

#include <algorithm>

namespace tovanic::cents {

namespace {

// Those who need not settle when they owe tax: at most 120000 of income, or
// at most 400 due. The first years' notice set the rule, the later ones
// carried it on.
// clang-format off
constexpr ExemptionYears kExemptionYears[] = {
    {2019, 2020, 12000000, 40000, "财政部 税务总局公告2019年第94号（国家税务总局公告2019年第44号）"},
    {2021, 2023, 12000000, 40000, "财政部 税务总局公告2021年第42号"},
    {2024, 2027, 12000000, 40000, "财政部 税务总局公告2023年第32号"},
};
// clang-format on

} // namespace

const ExemptionYears *exemptionYearsOf(int year) {
    for (const ExemptionYears &years : kExemptionYears)
        if (year >= years.first && year <= years.last)
            return &years;
    return nullptr;
}

std::span<const ExemptionYears> exemptionYears() {
    return kExemptionYears;
}

Settlement2019 settle2019(const AnnualInputs2019 &in, const AnnualPlan2019 &plan, int year) {
    return settle2019(in, plan, exemptionYearsOf(year));
}

Settlement2019 settle2019(const AnnualInputs2019 &in, const AnnualPlan2019 &plan,
                          const ExemptionYears *years) {
    Settlement2019 settlement;
    settlement.tax = plan.comprehensiveTax + plan.bonusTax + plan.paidBonusTax;
    settlement.prepaid =
        in.withheld + plan.monthsWithheld + plan.bonusTax + plan.paidBonusTax + in.otherWithheld;
    settlement.due = settlement.tax - settlement.prepaid;
    // A refund is had only by settling; nothing due is at most 400 due.
    if (years && settlement.due >= 0) {
        if (settlement.due > 0 && yearIncome2019(in, plan.bonus) <= years->income)
            settlement.exemption = SettlementExemption::IncomeAtMost;
        else if (settlement.due <= years->due)
            settlement.exemption = SettlementExemption::DueAtMost;
    }
    // Folded, the bonus and those paid are wages of the year.
    // With none paid, that is the plan's year with no bonus.
    settlement.foldedTax =
        in.paidBonus == 0 ? plan.foldedTotal + in.withheld + in.otherWithheld
                          : annualTax2019(std::max<Cents>(0, yearIncome2019(in, 0) + in.paidBonus -
                                                                 settlementDeductions2019(in)));
    settlement.cheaper =
        settlement.foldedTax < settlement.tax ? BonusTaxation::Folded : BonusTaxation::Apart;
    return settlement;
}

} // namespace tovanic::cents
