// How long the payroll pane takes to open, plan and show a payroll of N
// rows, and how much memory it takes; and how long a page of the table takes
// to draw as it scrolls. Run by hand, offscreen, on the CPUs to be measured:
//   taskset -c 0,1 build/bench/payroll_pane_timing 100000 [RULES]
// A FILE may be given instead of a count; RULES as tovanic-plan's --rules.

#include "window/payroll_view/payroll_pane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

QByteArray payroll(long rows) {
    QByteArray text = "工号,姓名,部门,待发薪金,剩余月份数,已发一次性奖金总和\n";
    text.reserve(rows * 48 + text.size());
    const char *departments[] = {"财务部", "销售部", "研发部", "行政部"};
    for (long i = 0; i < rows; ++i)
        text += "E" + QByteArray::number(i) + ",员工" + QByteArray::number(i % 9973) + ',' +
                departments[i % 4] + ',' + QByteArray::number(30000 + (i * 7919) % 400000) + '.' +
                QByteArray::number(10 + i % 90) + ',' + QByteArray::number(1 + i % 12) + ',' +
                QByteArray::number((i % 5) * 10000) + '\n';
    return text;
}

long peakMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QTemporaryDir dir;
    QString path = arguments.value(1, QStringLiteral("100000"));
    bool count = false;
    const long rows = path.toLong(&count);
    if (count) {
        path = dir.filePath(QStringLiteral("pay.csv"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(payroll(rows)) < 0)
            return 1;
    }
    std::printf("before opening: %ld MiB at the peak\n", peakMiB());

    tovanic::PayrollPane pane;
    if (arguments.size() > 2) {
        tovanic::payroll::Schedule schedule;
        schedule.rules = tovanic::cents::findRules(arguments[2].toStdString());
        if (!schedule.rules)
            return 1;
        pane.setSchedule(schedule);
    }
    // A FILE may be tovanic-plan's own output, planned anew.
    tovanic::payroll::ReadOptions read;
    read.replacePlan = true;
    pane.setReadOptions(read);
    pane.resize(1024, 600);
    pane.show();
    app.processEvents();
    QEventLoop loop;
    bool planned = false;
    QObject::connect(&pane, &tovanic::PayrollPane::finished, &loop, [&](bool ok) {
        planned = ok;
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    pane.openFile(path);
    loop.exec();
    if (!planned)
        return 2;
    pane.table()->repaint(); // the first screen of rows drawn
    const qint64 shown = timer.elapsed();
    std::printf("%zu rows opened, planned and shown in %.2f s; %ld MiB at the peak, the rows "
                "%zu MiB\n",
                pane.plan()->rowCount(), shown / 1000.0, peakMiB(), pane.plan()->heldBytes() >> 20);

    // A page drawn at each of 200 places through the table, as a scroll bar
    // dragged: the slowest and the mean.
    QScrollBar *bar = pane.table()->verticalScrollBar();
    qint64 slowest = 0, all = 0;
    constexpr int kPlaces = 200;
    for (int i = 0; i < kPlaces; ++i) {
        QElapsedTimer page;
        page.start();
        bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * i / (kPlaces - 1)));
        pane.table()->viewport()->repaint();
        const qint64 took = page.nsecsElapsed();
        slowest = std::max(slowest, took);
        all += took;
    }
    std::printf("a page drawn while scrolling: %.2f ms at the most, %.2f ms on average\n",
                slowest / 1e6, all / 1e6 / kPlaces);
    return 0;
}
