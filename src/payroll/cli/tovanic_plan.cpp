/*
 * The entry point of tovanic-plan; runPlanProgram lets no exception out.
 */
#include "payroll/cli/program.h"

int main(int argc, char **argv) {
    return tovanic::payroll::runPlanProgram(argc, argv);
}
