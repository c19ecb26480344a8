#pragma once

#include "payroll/input/source_rows.h"
#include "payroll/plan/cell_amounts.h"

namespace tovanic::payroll {

// The cells of one row that its plan reads. The optional ones are empty
// cells when the input has no such column; those of the rules of 2019 are
// read only under them.
struct RowCells {
    Cell pay, months;
    Cell paid;
    Cell wagesPaid, withheld, special, additional, monthsWorked;
};

// The cells a planner reads, to name one that it cannot.
enum class PlanCell { Pay, Months, Paid, WagesPaid, Withheld, Special, Additional, MonthsWorked };
inline constexpr PlanCell kPlanCells[] = {
    PlanCell::Pay,      PlanCell::Months,  PlanCell::Paid,       PlanCell::WagesPaid,
    PlanCell::Withheld, PlanCell::Special, PlanCell::Additional, PlanCell::MonthsWorked};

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
