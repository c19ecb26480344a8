/*
 * Plans one payroll row: its cells are read into AnnualInputs2019, planAnnual2019 and settle2019
 * compute the plan and the settlement, and the results go out as PlanValues in column order. The
 * constructor works out once which deduction caps the year has and whether a bonus may still be
 * taxed apart; rows use these without changing them. Reading cuts deductions to their caps and
 * notes which were over, and plan() adds the notes to the caller's Sums. A row with an unreadable
 * cell leaves values and sums untouched.
 */
#include "payroll/plan/annual_planner.h"

#include "core/cents_engine/annual_plan_2019.h"
#include "core/cents_engine/schedules.h"
#include "core/cents_engine/settlement_2019.h"
#include <algorithm>
#include <ctime>

#include <charconv>

namespace tovanic::payroll {

// The local year, held within kFirstYear and kLastYear; kFirstYear also serves when the time
// cannot be converted. tm_year counts from 1900, so 119 means 2019.
int AnnualPlanner::yearOfTheClock() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return kFirstYear;
    return std::clamp(local.tm_year + 1900, kFirstYear, kLastYear);
}

namespace {

using cents::DeductionItem;

// One index serves for a DeductionItem, its cap and its input cell, so the deduction cells must be
// as many as the items and in the same order.
static_assert(kDeductionCells == cents::kDeductionItems);
static_assert(deductionCell(DeductionItem::Donation) == PlanCell::Donation);

// An optional amount: an empty cell, or no column, is 0, as the inputs are
// made and so left.
AmountError readOptionalCents(const Cell &cell, Cents &cents) {
    return cell.blank() ? AmountError::None : readCents(cell, cents);
}

// The year of the last day a bonus may be taxed on its own.
int lastSeparateBonusYear() {
    // The first four characters are taken as the year, so the text must begin with it.
    const std::string_view until = cents::findRules("2019")->separateBonusUntil;
    int year = 0;
    std::from_chars(until.data(), until.data() + 4, year);
    return year;
}

// The optional amounts, by PlanCell, and where each is read into.
struct OptionalAmount {
    PlanCell cell;
    Cents cents::AnnualInputs2019::*amount;
};
constexpr OptionalAmount kOptionalAmounts[] = {
    {PlanCell::Paid, &cents::AnnualInputs2019::paidBonus},
    {PlanCell::WagesPaid, &cents::AnnualInputs2019::wagesPaid},
    {PlanCell::Withheld, &cents::AnnualInputs2019::withheld},
    {PlanCell::Special, &cents::AnnualInputs2019::special},
    {PlanCell::Additional, &cents::AnnualInputs2019::additional},
    {PlanCell::OtherIncome, &cents::AnnualInputs2019::otherIncome},
    {PlanCell::OtherWithheld, &cents::AnnualInputs2019::otherWithheld}};
// Held against RowCells::present, so that one test skips these cells in a row that has none of
// their columns.
constexpr std::uint32_t kOtherCells = RowCells::bit(PlanCell::MonthsWorked) |
                                      RowCells::bit(PlanCell::FirstJob) |
                                      RowCells::bit(PlanCell::LowIncomeLastYear);
constexpr std::uint32_t kItemCells = [] {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < kDeductionCells; ++i)
        bits |= RowCells::bit(static_cast<PlanCell>(planCellIndex(kFirstDeductionCell) + i));
    return bits;
}();

// The amounts and months every row has. A cell whose column the input has
// not is left alone, as the empty cell it is: most payrolls have few of them.
RowError readAmounts(const RowCells &cells, cents::AnnualInputs2019 &in) {
    if (const AmountError error = readCents(cells[PlanCell::Pay], in.pay);
        error != AmountError::None)
        return RowError::badCell(PlanCell::Pay, error);
    if (const AmountError error = readMonths(cells[PlanCell::Months], in.months);
        error != AmountError::None)
        return RowError::badCell(PlanCell::Months, error);
    for (const OptionalAmount &amount : kOptionalAmounts)
        if (cells.has(amount.cell))
            if (const AmountError error = readOptionalCents(cells[amount.cell], in.*amount.amount);
                error != AmountError::None)
                return RowError::badCell(amount.cell, error);
    // Without a count of its own a row is taken to fill the year: 3 months left mean 9 worked.
    // This must come before the early return. A given count replaces it and may bring the sum
    // above 12, as 11 and 3 do; plan() counts such rows but still plans them.
    in.monthsWorked = 12 - in.months;
    if ((cells.present & kOtherCells) == 0)
        return {};
    if (!cells[PlanCell::MonthsWorked].blank())
        if (const AmountError error =
                readMonthCount(cells[PlanCell::MonthsWorked], in.monthsWorked);
            error != AmountError::None)
            return RowError::badCell(PlanCell::MonthsWorked, error);
    // Most payrolls have neither: an empty cell is no.
    if (const Cell &cell = cells[PlanCell::FirstJob]; !cell.blank())
        if (const AmountError error = readYesNo(cell, in.firstJob); error != AmountError::None)
            return RowError::badCell(PlanCell::FirstJob, error);
    if (const Cell &cell = cells[PlanCell::LowIncomeLastYear]; !cell.blank())
        if (const AmountError error = readYesNo(cell, in.lowIncomeLastYear);
            error != AmountError::None)
            return RowError::badCell(PlanCell::LowIncomeLastYear, error);
    // Each answer is valid alone, so they are held against each other only after both are read.
    if (in.firstJob && in.lowIncomeLastYear)
        return RowError::badCell(PlanCell::LowIncomeLastYear, AmountError::BothRules);
    return {};
}

PlanText exemptionText(cents::SettlementExemption exemption) {
    switch (exemption) {
    case cents::SettlementExemption::IncomeAtMost:
        return PlanText::IncomeAtMost;
    case cents::SettlementExemption::DueAtMost:
        return PlanText::DueAtMost;
    case cents::SettlementExemption::None:
        break;
    }
    return PlanText::NotExempt;
}

} // namespace

// After the last year of separate taxation folding is forced, whatever the caller asks.
// separateOver_ records the year's part alone, for the last column of plan().
AnnualPlanner::AnnualPlanner(bool foldBonus, int year)
    : foldBonus_(foldBonus || year > lastSeparateBonusYear()),
      separateOver_(year > lastSeparateBonusYear()), year_(year),
      exemptions_(cents::exemptionYearsOf(year)) {
    for (std::size_t i = 0; i < cents::kDeductionItems; ++i) {
        const auto item = static_cast<DeductionItem>(i);
        const cents::DeductionCap *cap = cents::deductionCap(item, year);
        // kUnchecked is -1 to differ from a cap of 0, which cuts an amount to nothing and counts
        // it as over. The null test must come before those that read the cap.
        cap_[i] = !cents::isCapped(item)                      ? kUnchecked
                  : !cap                                      ? 0 // not in force this year
                  : cap->per == cents::CapPer::MonthEachChild ? kUnchecked
                                                              : cap->cap;
        capYear_[i] = cap && cap->per == cents::CapPer::Year;
    }
}

// For callers that need only the inputs: the notes on caps and housing are dropped. The inputs are
// made anew first, since read() leaves some fields alone and adds to additional.
RowError AnnualPlanner::readInputs(const RowCells &cells, cents::AnnualInputs2019 &in) const {
    std::array<bool, cents::kDeductionItems> over{};
    bool bothHousing = false;
    in = {};
    return read(cells, in, over, bothHousing);
}

RowError AnnualPlanner::read(const RowCells &cells, cents::AnnualInputs2019 &in,
                             std::array<bool, cents::kDeductionItems> &over,
                             bool &bothHousing) const {
    in.foldBonus = foldBonus_;
    if (const RowError error = readAmounts(cells, in))
        return error;
    // The deductions item by item, each cut to its cap, into the monthly
    // sum; the year-capped one apart, as the months reach its cap. Most
    // payrolls have no column of them.
    if ((cells.present & kItemCells) == 0)
        return {};
    const int monthsHere = in.monthsWorked + in.months;
    std::array<Cents, cents::kDeductionItems> items{};
    bool anyItem = false; // most rows have none: then nothing more is done with them
    for (std::size_t i = 0; i < cents::kDeductionItems; ++i) {
        const auto cell = static_cast<PlanCell>(planCellIndex(kFirstDeductionCell) + i);
        if (cells[cell].blank())
            continue;
        anyItem = true;
        if (const AmountError error = readCents(cells[cell], items[i]); error != AmountError::None)
            return RowError::badCell(cell, error);
        if (cap_[i] == kUnchecked)
            continue;
        // A yearly cap is held against the monthly amount times the months: with a cap of
        // 12000.00, 1500.00 over 10 months makes 15000.00 and is over, while 8 months make
        // 12000.00 and are not. Such an item keeps its full amount; a monthly one is cut next.
        over[i] = capYear_[i] ? items[i] * monthsHere > cap_[i] : items[i] > cap_[i];
        if (over[i] && !capYear_[i])
            items[i] = cap_[i];
    }
    // Not both: the person takes the one worth more, as at the settlement.
    Cents &mortgage = items[static_cast<std::size_t>(DeductionItem::MortgageInterest)];
    Cents &rent = items[static_cast<std::size_t>(DeductionItem::HousingRent)];
    // Compared after the cuts to the caps. With 1000.00 of mortgage interest and 1500.00 of rent
    // the mortgage becomes 0; of equal amounts the mortgage is kept.
    bothHousing = mortgage > 0 && rent > 0;
    if (bothHousing)
        (rent > mortgage ? mortgage : rent) = 0;
    for (std::size_t i = 0; anyItem && i < cents::kDeductionItems; ++i) {
        // The inputs hold one year-capped item: it is set, not added, so a second would replace
        // the first. The others join what the Additional column gave.
        if (capYear_[i]) {
            in.yearCapped = items[i];
            in.yearCap = cap_[i];
        } else {
            in.additional += items[i];
        }
    }
    return {};
}

RowError AnnualPlanner::plan(const RowCells &cells, std::span<PlanValue> values, Sums &sums) const {
    cents::AnnualInputs2019 in;
    std::array<bool, cents::kDeductionItems> over{};
    bool bothHousing = false;
    if (const RowError error = read(cells, in, over, bothHousing))
        return error;
    const int monthsHere = in.monthsWorked + in.months;
    const cents::AnnualPlan2019 plan = cents::planAnnual2019(in);
    const cents::Settlement2019 settlement = cents::settle2019(in, plan, exemptions_);
    // Values are told apart by position alone, so the order here must be that of
    // kAnnualPlanColumns, and values needs room for all 27.
    auto value = values.begin();
    *value++ = PlanValue::cents(plan.wage);
    *value++ = PlanValue::count(plan.centMoreMonths);
    for (const Cents amount : {plan.bonus, plan.bonusTax, plan.comprehensiveTax})
        *value++ = PlanValue::cents(amount);
    // The months left are the last of the year; those before them stay empty.
    for (int month = in.months; month < 12; ++month)
        *value++ = PlanValue{};
    // withholding[0] belongs to the first month left: with 3 left, nine empty values come first,
    // then withholding[0] to withholding[2] for October to December.
    for (std::size_t left = 0; left < static_cast<std::size_t>(in.months); ++left)
        *value++ = PlanValue::cents(plan.withholding[left]);
    for (const Cents amount : {plan.monthsWithheld, plan.total, plan.paidBonusTax, plan.foldedTotal,
                               plan.saving, settlement.tax, settlement.prepaid, settlement.due})
        *value++ = PlanValue::cents(amount);
    *value++ = PlanValue::planText(exemptionText(settlement.exemption));
    // Once no bonus may be taxed on its own, every bonus is folded.
    *value++ = PlanValue::planText(
        separateOver_ || settlement.cheaper == cents::BonusTaxation::Folded ? PlanText::BonusFolded
                                                                            : PlanText::BonusApart);
    sums.total.add(plan.total);
    sums.saving.add(plan.saving);
    // A row adds one to overCapOf for each item over its cap, but at most one to overCap.
    if ((cells.present & kItemCells) != 0) {
        bool overCap = false;
        for (std::size_t i = 0; i < cents::kDeductionItems; ++i) {
            sums.overCapOf[i] += over[i];
            overCap = overCap || over[i];
        }
        sums.overCap += overCap;
    }
    sums.bothHousing += bothHousing;
    sums.moreThan12Months += monthsHere > 12;
    // Compares a month's amounts, after the caps and the dropped housing item. A year-capped item
    // is not in additional and so does not count here.
    sums.deductionsAboveWage += in.special + in.additional > plan.wage;
    return {};
}

} // namespace tovanic::payroll
