#pragma once

namespace tovanic::payroll {

// The whole program: reads the arguments, plans the file and says what went
// wrong on standard error. Returns the exit status (exit_status.h).
int runPlanProgram(int argc, char **argv);

} // namespace tovanic::payroll
