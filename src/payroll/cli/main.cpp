/*
 * Hands the command line over and returns the result as exit status.
 */
#include "payroll/cli/program.h"

int main(int argc, char **argv) {
    return tovanic::payroll::runCommandLine(argc, argv);
}
