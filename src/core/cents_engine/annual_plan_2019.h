#pragma once

#include "core/cents_engine/cents.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tovanic::cents {

// What the plan of a year under the rules of 2019 starts from, in cents and
// months.
struct AnnualInputs2019 {
    Cents pay = 0;        // S: still to be paid this year, wages and bonus
    int months = 12;      // m: months of wages left, 1 to 12
    Cents paidBonus = 0;  // P: one-time bonuses already paid and taxed on their own
    Cents wagesPaid = 0;  // wage income paid this year so far
    Cents withheld = 0;   // tax withheld on those wages so far
    Cents special = 0;    // social insurance and housing fund, a month
    Cents additional = 0; // special additional and other deductions, a month
    // A deduction of each month here whose year's sum is capped (个人养老金):
    // deducted until the months so far reach yearCap.
    Cents yearCapped = 0;
    Cents yearCap = 0;
    int monthsWorked = 0;    // months already paid this year (12 - m when not known)
    Cents otherIncome = 0;   // other payers' comprehensive income, as the settlement counts it
    Cents otherWithheld = 0; // the tax they withheld
    // 国家税务总局公告2020年第13号: the first job of the year; the allowance
    // of the withholding counts from January, the other deductions from the
    // first month here.
    bool firstJob = false;
    // 国家税务总局公告2020年第19号: paid here every month of last year, no
    // more than 60000 in all; the withholding deducts the year's 60000 from
    // January.
    bool lowIncomeLastYear = false;
    bool foldBonus = false; // no bonus: everything paid as wages
};

// The plan: the bonus, the wages of the months left, what each month
// withholds, and the taxes of the year.
struct AnnualPlan2019 {
    Cents bonus = 0;        // b, taxed on its own (0 once P > 0)
    Cents wage = 0;         // q: each month's wage, (S - b) div m
    int centMoreMonths = 0; // r: the first r months are paid q + 1
    // What months 1 to m withhold on their wages; those after m, 0.
    std::array<Cents, 12> withholding{};
    Cents monthsWithheld = 0;   // their sum
    Cents comprehensiveTax = 0; // the settlement's tax on the year's comprehensive income
    Cents bonusTax = 0;         // the bonus's own tax, withheld with it
    // comprehensive + bonus tax - withheld - other withheld: still to pay
    Cents total = 0;
    Cents paidBonusTax = 0; // the tax of P on its own
    Cents foldedTotal = 0;  // the total with b = 0
    Cents saving = 0;       // foldedTotal - total
};

// The year's comprehensive income with the bonus b taxed apart: wagesPaid +
// S - b + otherIncome.
Cents yearIncome2019(const AnnualInputs2019 &in, Cents bonus);

// What the settlement deducts from it: 60000 for the year, however many
// months were worked here, and the monthly deductions for each month here
// (monthsWorked + m), the year-capped one no more than its cap.
Cents settlementDeductions2019(const AnnualInputs2019 &in);

// The year's taxable income at the settlement: yearIncome2019 less
// settlementDeductions2019, not below 0.
Cents annualTaxable2019(const AnnualInputs2019 &in, Cents bonus);

// The annual table on a taxable amount of 0 or more, rounded half up to the
// cent.
Cents annualTax2019(Cents taxable);

// The separate tax of a one-time bonus: bonus x rate - quick deduction of the
// bracket of the monthly-converted table that holds bonus / 12 (a bound
// belongs to the lower bracket), no allowance, no deductions; rounded.
Cents separateBonusTax2019(Cents bonus);

// The tax the year owes with the bonus b: the comprehensive tax of
// annualTaxable2019 plus the bonus's own tax, each rounded; and the same
// before rounding, in hundredths of a cent.
Cents yearTax2019(const AnnualInputs2019 &in, Cents bonus);
std::int64_t unroundedYearTax2019(const AnnualInputs2019 &in, Cents bonus);

// The smallest bonus from 0 to S of the least unrounded year tax. It is
// linear in b but where a piece begins or ends: b = 0 and b = S, b = 12 x a
// bound of the monthly-converted table (beyond which the bonus tax jumps up),
// and where the year's taxable income meets an annual bound or 0; the first
// least of those ends is the least of all.
Cents unroundedOptimumBonus2019(const AnnualInputs2019 &in);

// The bonus b (whole cents, 0 <= b <= S) of the least yearTax2019; among the
// bonuses of that least tax, the unrounded optimum when it is one of them,
// otherwise the smallest. No bonus when P > 0 or the bonus is folded, nor
// where the least saves less than a yuan against no bonus: the year's one
// separate taxation is not spent on cents.
//
// Why a few bonuses are enough. The year's taxable income is T0 - b, T0 =
// yearIncome2019(in, 0) - settlementDeductions2019(in): the deductions do
// not depend on b, whatever the months worked, so the taxable income falls
// a cent with each cent of bonus. Cut [0, S] at every 12 x bound of the
// monthly-converted table and one cent above it, and at the b where T0 - b
// meets an annual bound or 0 (b = T0 - bound). On each piece between two
// cuts the bonus stays in one bracket, of rate pb, and the annual tax is
// one bracket's rule, of rate pa (the annual tax has no jumps, so either
// bracket's rule holds on a bound). There the unrounded tax U(b), in
// hundredths of a cent, moves by pb - pa a cent: its least over [0, S] is
// at a cut, and the first such cut b* is the smallest b of the least U.
// The exact taxes are whole hundredths; with u = U mod 100 and rb = (Eb +
// 50) mod 100 the residue of the bonus's exact tax Eb, the rounded tax is
// floor(U / 100) where rb > u and one more where not. So no b is taxed
// below F = floor(U(b*) / 100) and b* no more than F + 1: the least tax is
// F or F + 1. Where b* is taxed F it is the plan. Otherwise only a b taxed
// F is preferred to it, the smallest, and that needs U(b) <= 100 F + 98:
// within 20 cents of a piece's cheap end where the rates differ (by 5 % at
// least), within its first 100 cents where they match and U stays, for rb
// repeats after 100 cents. The search takes the cuts and pieces rising and
// stops at the first b taxed F. Before all this: no bonus saves more than
// (pa - 3) b hundredths before rounding, pa the annual rate at T0 (the
// bonus tax is never below 3 % of the bonus), nor 148 hundredths more
// after (half a cent rounded up with no bonus, 49 and 49 down with one), so
// where (pa - 3) S + 148 < 10000 no bonus saves a yuan: most pays whose T0
// is in the first bracket or below 0 never see a cut.
Cents optimalBonus2019(const AnnualInputs2019 &in);

// What each month withholds by the cumulative method, given the wages of the
// months left: in month j, the annual table on the wage income of the year
// so far (wagesPaid and the wages of months 1 to j) less the allowance and
// the deductions of the months so far, not below 0, rounded; less what was
// withheld this year before; 0 if that is negative. The months here so far
// are k = monthsWorked + j; the allowance is 5000 x k, for a first job 5000
// x (12 - m + j), the months from January, and for a low income of last
// year 60000 from January; the other deductions are (special + additional)
// x k and min(yearCapped x k, yearCap).
std::vector<Cents> withholdMonths2019(const AnnualInputs2019 &in, std::span<const Cents> wages);

// The plan of the year: optimalBonus2019, its wages, their withholding, and
// the taxes. Amounts from 0 to kMaxCents, months from 1 to 12.
AnnualPlan2019 planAnnual2019(const AnnualInputs2019 &in);

} // namespace tovanic::cents
