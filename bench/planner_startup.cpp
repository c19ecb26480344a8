// Start-up of the year planner, for scripts/bench.sh: tovanic_planner_startup.
// Shows the planner under the rules of 2019 and exits as soon as its first
// frame is on the screen, printing the wall clock at that moment
// (microseconds since the epoch), as tovanic_startup does for the others. A
// program of its own, so that the others do not load Qt Charts.
#include "window/payroll_view/payroll_pane.h"
#include "window/year_planner/payroll_link.h"
#include "window/year_planner/year_planner.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

// Quits once the watched widget has painted: the queued call runs after the
// repaint that sent the paint event has been flushed to the window.
class FirstFrame : public QObject {
  public:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, qApp, [] {
                const auto now = std::chrono::system_clock::now().time_since_epoch();
                std::printf(
                    "%lld\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool seen_ = false;
};

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    tovanic::planner::YearPlanner window(tovanic::cents::findRules("2019"));
    // With its payroll pane, as tovanic --rules opens it.
    tovanic::planner::linkPayrollPane(window, *new tovanic::PayrollPane);
    FirstFrame firstFrame;
    window.installEventFilter(&firstFrame);
    window.show();
    return QApplication::exec();
}
