/*
 * Hands the arguments to runCommandLine and exits with its result.
 */
#include "payroll/command_line.h"

int main(int argc, char **argv) {
    return tovanic::payroll::runCommandLine(argc, argv);
}
