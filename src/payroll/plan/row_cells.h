#pragma once

#include "payroll/input/source_rows.h"
#include "payroll/plan/cell_amounts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovanic::payroll {

// The cells a planner reads, to find their columns and to name one that it
// cannot read.
enum class PlanCell : unsigned char {
    Pay,
    Months,
    Paid,
    WagesPaid,
    Withheld,
    Special,
    Additional,
    MonthsWorked,
    OtherIncome,
    OtherWithheld,
    FirstJob,
    LowIncomeLastYear,
    // The deductions item by item, in the order of cents::DeductionItem.
    ChildrenEducation,
    InfantCare,
    ElderlyCare,
    ContinuingEducation,
    MortgageInterest,
    HousingRent,
    PrivatePension,
    Annuity,
    HealthInsurance,
    TaxDeferredPension,
    OtherDeduction,
    Donation,
};

// What a column holds: an amount, a month count (1 to 12, or 0 to 12), or
// yes or no (是/否, 1/0, true/false; empty: no).
enum class InputKind : unsigned char { Amount, Months, MonthCount, YesNo };

// A column that a plan reads: its names in the header, whether a plan
// cannot do without it, and whether only the rules of 2019 read it (the
// monthly schedules carry it through as any other column).
struct InputColumn {
    PlanCell cell;
    std::string_view chinese;
    std::string_view english; // matched without regard to case
    bool required;
    bool annualOnly;
    InputKind kind;

    // Whether a plan under the rules of 2019 (`annual`) or the monthly ones
    // reads it.
    constexpr bool readUnder(bool annual) const { return annual || !annualOnly; }
};

// Every column a plan reads, in the order of PlanCell.
// clang-format off
inline constexpr InputColumn kInputColumns[] = {
    {PlanCell::Pay,                 "待发薪金",           "pay",                  true,  false, InputKind::Amount},
    {PlanCell::Months,              "剩余月份数",         "months",               true,  false, InputKind::Months},
    {PlanCell::Paid,                "已发一次性奖金总和", "paid_bonus",           false, false, InputKind::Amount},
    {PlanCell::WagesPaid,           "已发工资",           "wages_paid",           false, true,  InputKind::Amount},
    {PlanCell::Withheld,            "已预扣税",           "withheld",             false, true,  InputKind::Amount},
    {PlanCell::Special,             "每月专项扣除",       "special",              false, true,  InputKind::Amount},
    {PlanCell::Additional,          "每月专项附加扣除",   "additional",           false, true,  InputKind::Amount},
    {PlanCell::MonthsWorked,        "已任职月份数",       "months_worked",        false, true,  InputKind::MonthCount},
    {PlanCell::OtherIncome,         "其他综合所得",       "other_income",         false, true,  InputKind::Amount},
    {PlanCell::OtherWithheld,       "其他已缴税",         "other_withheld",       false, true,  InputKind::Amount},
    {PlanCell::FirstJob,            "首次任职",           "first_job",            false, true,  InputKind::YesNo},
    {PlanCell::LowIncomeLastYear,   "上年全年6万以内",    "low_income_last_year", false, true,  InputKind::YesNo},
    {PlanCell::ChildrenEducation,   "子女教育",           "children_education",   false, true,  InputKind::Amount},
    {PlanCell::InfantCare,          "3岁以下婴幼儿照护",  "infant_care",          false, true,  InputKind::Amount},
    {PlanCell::ElderlyCare,         "赡养老人",           "elderly_care",         false, true,  InputKind::Amount},
    {PlanCell::ContinuingEducation, "继续教育",           "continuing_education", false, true,  InputKind::Amount},
    {PlanCell::MortgageInterest,    "住房贷款利息",       "mortgage_interest",    false, true,  InputKind::Amount},
    {PlanCell::HousingRent,         "住房租金",           "housing_rent",         false, true,  InputKind::Amount},
    {PlanCell::PrivatePension,      "个人养老金",         "private_pension",      false, true,  InputKind::Amount},
    {PlanCell::Annuity,             "企业(职业)年金",     "annuity",              false, true,  InputKind::Amount},
    {PlanCell::HealthInsurance,     "商业健康保险",       "health_insurance",     false, true,  InputKind::Amount},
    {PlanCell::TaxDeferredPension,  "税延养老保险",       "tax_deferred_pension", false, true,  InputKind::Amount},
    {PlanCell::OtherDeduction,      "其他扣除",           "other_deduction",      false, true,  InputKind::Amount},
    {PlanCell::Donation,            "准予扣除的捐赠额",   "donation",             false, true,  InputKind::Amount},
};
// clang-format on
inline constexpr std::size_t kPlanCellCount = std::size(kInputColumns);

constexpr std::size_t planCellIndex(PlanCell cell) {
    return static_cast<std::size_t>(cell);
}
constexpr const InputColumn &inputColumn(PlanCell cell) {
    return kInputColumns[planCellIndex(cell)];
}
static_assert([] {
    for (std::size_t i = 0; i < kPlanCellCount; ++i)
        if (planCellIndex(kInputColumns[i].cell) != i)
            return false;
    return true;
}());

// The first of the deductions item by item; the others follow it.
inline constexpr PlanCell kFirstDeductionCell = PlanCell::ChildrenEducation;
inline constexpr std::size_t kDeductionCells = kPlanCellCount - planCellIndex(kFirstDeductionCell);
static_assert(kPlanCellCount <= 32, "RowCells::present has a bit for each");

// The cells of one row that its plan reads, by PlanCell. The optional ones
// are empty cells when the input has no such column; those of the rules of
// 2019 are read only under them.
struct RowCells {
    std::array<Cell, kPlanCellCount> cells{};
    // The cells whose columns the input has, a bit each by PlanCell: a
    // planner need not look at the others, which are empty. Every cell
    // unless the cells are those of a payroll's columns.
    std::uint32_t present = ~std::uint32_t{0};

    static constexpr std::uint32_t bit(PlanCell cell) {
        return std::uint32_t{1} << planCellIndex(cell);
    }
    bool has(PlanCell cell) const { return (present & bit(cell)) != 0; }

    const Cell &operator[](PlanCell cell) const { return cells[planCellIndex(cell)]; }
    Cell &operator[](PlanCell cell) { return cells[planCellIndex(cell)]; }
};

// Why a row has no plan: a cell its planner cannot read, or no plan for the
// amounts read.
struct RowError {
    enum Kind { None, BadCell, NoPlan };
    Kind kind = None;
    PlanCell cell = PlanCell::Pay;          // BadCell: which
    AmountError amount = AmountError::None; // BadCell: what is wrong with it

    explicit operator bool() const { return kind != None; }
    static RowError badCell(PlanCell cell, AmountError amount) { return {BadCell, cell, amount}; }
    static RowError noPlan() { return {NoPlan, PlanCell::Pay, AmountError::None}; }
};

} // namespace tovanic::payroll
