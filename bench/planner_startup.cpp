// Start-up of the year planner, for scripts/bench.sh: tovanic_planner_startup.
// Shows the planner under the rules of 2019 and exits as soon as its first
// frame is on the screen, printing the wall clock at that moment
// (microseconds since the epoch), as tovanic_startup does for the others. A
// program of its own, so that the others do not load Qt Charts.
#include "first_frame.h"
#include "window/payroll_view/payroll_pane.h"
#include "window/year_planner/payroll_link.h"
#include "window/year_planner/year_planner.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    tovanic::planner::YearPlanner window(tovanic::cents::findRules("2019"));
    // With its payroll pane, as tovanic --rules opens it.
    tovanic::planner::linkPayrollPane(window, *new tovanic::PayrollPane);
    FirstFrame firstFrame(window);
    window.installEventFilter(&firstFrame);
    window.show();
    return QApplication::exec();
}
