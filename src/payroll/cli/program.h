#pragma once

namespace tovanic::payroll {

// Exit statuses, those of sysexits.h where one fits.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;       // unknown option, bad arguments, unreadable input
inline constexpr int kExitDataError = 65;  // a row or the header cannot be planned
inline constexpr int kExitNoInput = 66;    // the input file cannot be opened
inline constexpr int kExitCantCreate = 73; // the output file cannot be made
inline constexpr int kExitIoError = 74;    // writing the output failed

// The whole program: reads the arguments, plans the file and says what went
// wrong on standard error. Returns the exit status.
int runCommandLine(int argc, char **argv);

} // namespace tovanic::payroll
