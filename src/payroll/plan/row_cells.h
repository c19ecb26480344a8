#pragma once

#include "payroll/input/source_rows.h"
#include "payroll/plan/cell_amounts.h"

#include <array>
#include <cstddef>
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
};

// A column that a plan reads: its names in the header, whether a plan
// cannot do without it, and whether only the rules of 2019 read it (the
// monthly schedules carry it through as any other column).
struct InputColumn {
    PlanCell cell;
    std::string_view chinese;
    std::string_view english; // matched without regard to case
    bool required;
    bool annualOnly;
};

// Every column a plan reads, in the order of PlanCell.
inline constexpr InputColumn kInputColumns[] = {
    {PlanCell::Pay, "待发薪金", "pay", true, false},
    {PlanCell::Months, "剩余月份数", "months", true, false},
    {PlanCell::Paid, "已发一次性奖金总和", "paid_bonus", false, false},
    {PlanCell::WagesPaid, "已发工资", "wages_paid", false, true},
    {PlanCell::Withheld, "已预扣税", "withheld", false, true},
    {PlanCell::Special, "每月专项扣除", "special", false, true},
    {PlanCell::Additional, "每月专项附加扣除", "additional", false, true},
    {PlanCell::MonthsWorked, "已任职月份数", "months_worked", false, true},
};
inline constexpr std::size_t kPlanCellCount = std::size(kInputColumns);

constexpr std::size_t planCellIndex(PlanCell cell) {
    return static_cast<std::size_t>(cell);
}
constexpr const InputColumn &inputColumn(PlanCell cell) {
    return kInputColumns[planCellIndex(cell)];
}

// The cells of one row that its plan reads, by PlanCell. The optional ones
// are empty cells when the input has no such column; those of the rules of
// 2019 are read only under them.
struct RowCells {
    std::array<Cell, kPlanCellCount> cells{};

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
