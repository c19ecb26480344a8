#pragma once

namespace tovanic::payroll {

// The whole program: reads the arguments, plans the file and says what went
// wrong on standard error. Returns the exit status (exit_status.h): memory
// that runs out, or any other exception, is told and gives kExitOsError.
int runPlanProgram(int argc, char **argv) noexcept;

} // namespace tovanic::payroll
