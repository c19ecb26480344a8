#pragma once

#include "core/cents_engine/annual_plan_2019.h"

#include <span>
#include <string_view>

namespace tovanic::cents {

// Why a person need not settle the year: 年度汇算 need not be made where the
// tax still due is small or the income is.
enum class SettlementExemption : unsigned char {
    None,         // 否: a refund, or more than 400 due on more than 120000
    IncomeAtMost, // 收入不超过12万: tax due, the year's income at most 120000
    DueAtMost,    // 补税不超过400: at most 400 due (nothing due included)
};

// How the one-time bonus is cheaper at the settlement.
enum class BonusTaxation : unsigned char {
    Apart,  // 单独计税
    Folded, // 并入综合所得
};

// The years in which the exemptions hold, and the notices that grant them.
struct ExemptionYears {
    int first;
    int last;
    Cents income; // the year's comprehensive income at most this
    Cents due;    // or the tax due at most this
    std::string_view notice;
};
std::span<const ExemptionYears> exemptionYears();
// Those of a tax year, or nullptr where no exemption holds.
const ExemptionYears *exemptionYearsOf(int year);

// What the settlement of the year will bring for a plan.
struct Settlement2019 {
    // The year's tax: the comprehensive income's, the bonus and the bonuses
    // already paid each taxed apart.
    Cents tax = 0;
    // All that is withheld: before, by the months left, with the bonus, on
    // the bonuses paid (their own tax), and by the other payers.
    Cents prepaid = 0;
    Cents due = 0; // tax - prepaid: due when positive, a refund when negative
    SettlementExemption exemption = SettlementExemption::None;
    // The cheaper of the bonus apart (tax) and every bonus of the year
    // folded into the comprehensive income; Apart on a tie.
    BonusTaxation cheaper = BonusTaxation::Apart;
    Cents foldedTax = 0; // the year's tax with every bonus folded in
};

// The settlement of the plan of `in` for the tax year `year` (the
// exemptions depend on it).
Settlement2019 settle2019(const AnnualInputs2019 &in, const AnnualPlan2019 &plan, int year);
// The same with the year's exemptions found once (exemptionYearsOf), as a
// payroll of many rows does.
Settlement2019 settle2019(const AnnualInputs2019 &in, const AnnualPlan2019 &plan,
                          const ExemptionYears *years);

} // namespace tovanic::cents
