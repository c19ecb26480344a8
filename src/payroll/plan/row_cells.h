#pragma once

#include "payroll/plan/cell_amounts.h"

#include <string_view>

namespace tovanic::payroll {

// The cells of one row that its plan reads.
// The optional ones are empty when the file has no such column; those of the
// rules of 2019 are read only under them.
struct RowCells {
    std::string_view pay, months;
    std::string_view paid;
    std::string_view wagesPaid, withheld, special, additional, monthsWorked;
};

// Why a row has no plan: a cell its planner cannot read, or no plan for the
// amounts read.
struct RowTrouble {
    enum Kind { None, BadCell, NoPlan };
    enum Cell { Pay, Months, Paid, WagesPaid, Withheld, Special, Additional, MonthsWorked };
    Kind kind = None;
    Cell cell = Pay;           // BadCell: which
    Problem problem = nullptr; // BadCell: what is wrong with it

    explicit operator bool() const { return kind != None; }
    static RowTrouble badCell(Cell cell, Problem problem) { return {BadCell, cell, problem}; }
    static RowTrouble noPlan() { return {NoPlan, Pay, nullptr}; }
};

} // namespace tovanic::payroll
