/*
 * Starts the Qt program in one of two forms picked by the command line: the year planner with a
 * payroll pane linked to it, or the main window. Naming and the command line come before
 * QApplication; the window lives on main's stack until the event loop gives the exit code.
 */
#include "core/cents_engine/schedules.h"
#include "window/application.h"
#include "window/command_line.h"
#include "window/payroll_view/payroll_pane.h"
#include "window/tovanic.h"
#include "window/translation.h"
#include "window/year_planner/payroll_link.h"
#include "window/year_planner/year_planner.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    tovanic::nameApplication(QStringLiteral(TOVANIC_VERSION));
    // Before QApplication: --help and --version must not need a display.
    tovanic::CommandLineOutcome chosen;
    if (const std::optional<int> exitCode = tovanic::handleCommandLine(argc, argv, &chosen))
        return *exitCode;
    if (chosen.planner)
        tovanic::namePlanner();

    QApplication app(argc, argv);
    tovanic::installQtTranslation(app); // without it, Qt's texts stay English
    if (chosen.planner) {
        // An empty name is passed on as a null pointer, without asking findRules.
        const QByteArray name = chosen.rules.toUtf8();
        tovanic::planner::YearPlanner window(
            name.isEmpty() ? nullptr : tovanic::cents::findRules(name.toStdString()));
        auto *payroll = new tovanic::PayrollPane;
        tovanic::planner::linkPayrollPane(window, *payroll);
        window.show();
        return app.exec();
    }
    tovanic::Tovanic window;
    window.show();
    return app.exec();
}
