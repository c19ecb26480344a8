#pragma once

#include "payroll/cli/arguments.h"

namespace tovanic::payroll {

// tovanic-plan on the withholding client's files (--pay-file): the year so
// far from the client's export FILE, the pay still to come from the pay
// file, planned; written as the plan, as a template the client imports
// (--template), or as the comparison with a month the client withheld
// (--withheld-file). Returns the exit status. Throws what runs out (memory).
int runClientProgram(const Arguments &arguments);

} // namespace tovanic::payroll
