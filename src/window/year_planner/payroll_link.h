#pragma once

#include "payroll/plan/row_cells.h"
#include "payroll/session/payroll_plan.h"

#include <QString>

namespace tovanic {
class PayrollPane;
}

namespace tovanic::planner {

class YearPlanner;

// What a field of the planner shows for a payroll's cell, so that the planner
// reads from it the amount the payroll's plan read: a text as it is; a
// number of a workbook as the cents the plan takes from it, or a month count
// as its whole number, and otherwise as its shortest decimal (which the
// planner then tells as the fault it is); a truth value as true or false.
QString fieldTextOf(const payroll::InputColumn &column, const payroll::InputCell &cell);

// Puts the payroll pane under the planner: the pane plans under the schedule
// chosen in the planner, a row chosen in it fills the planner's fields, and
// the folder its dialogs open in is the planner's remembered one.
void linkPayrollPane(YearPlanner &planner, PayrollPane &pane);

} // namespace tovanic::planner
