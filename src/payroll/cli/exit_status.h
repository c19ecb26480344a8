#pragma once

#include <sysexits.h>

namespace tovanic::payroll {

// The exit statuses of tovanic-plan: those of sysexits.h, but for a usage
// error, documented as 2 from the first version on (EX_USAGE is 64).
inline constexpr int kExitOk = EX_OK;
inline constexpr int kExitUsage = 2;                 // an unknown option, bad arguments
inline constexpr int kExitDataError = EX_DATAERR;    // 65: a row or the header cannot be planned
inline constexpr int kExitNoInput = EX_NOINPUT;      // 66: FILE cannot be opened or read
inline constexpr int kExitOsError = EX_OSERR;        // 71: out of memory, threads or the like
inline constexpr int kExitCantCreate = EX_CANTCREAT; // 73: OUT cannot be made or replaced
inline constexpr int kExitIoError = EX_IOERR;        // 74: writing failed

} // namespace tovanic::payroll
