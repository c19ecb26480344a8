// The payroll pane under the year planner: a cell of a payroll shown in the
// planner's field so that the planner reads the amount the payroll's plan
// read, a row chosen in the pane planned in the planner to the same figures,
// and the pane planned anew under the schedule chosen in the planner.
#include "core/cents_engine/schedules.h"
#include "window/payroll_view/payroll_pane.h"
#include "window/year_planner/payroll_link.h"
#include "window/year_planner/year_planner.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using tovanic::PayrollPane;
using tovanic::payroll::CellKind;
using tovanic::payroll::InputCell;
using tovanic::payroll::inputColumn;
using tovanic::payroll::PlanCell;
using tovanic::planner::YearPlanner;

Q_DECLARE_METATYPE(CellKind)

namespace {

// The column of the pane's table named `name`, or -1.
int columnNamed(const QAbstractItemModel &model, const QString &name) {
    for (int column = 0; column < model.columnCount(); ++column)
        if (model.headerData(column, Qt::Horizontal).toString() == name)
            return column;
    return -1;
}

bool planned(PayrollPane &pane, const QString &path) {
    QSignalSpy finished(&pane, &PayrollPane::finished);
    pane.openFile(path);
    return finished.wait(30000) && finished.first().first().toBool();
}

} // namespace

class TestPayrollLink : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void fieldTexts_data();
    void fieldTexts();
    void aChosenRowIsPlannedAsInThePane();
    void thePaneFollowsTheSchedule();
    void withThePaneItFitsSmallScreens();

  private:
    QTemporaryDir dir_;
    QString payroll_;
};

void TestPayrollLink::initTestCase() {
    QVERIFY(dir_.isValid());
    // Settings of this test's own, not the user's.
    qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8());
    payroll_ = dir_.filePath("pay.csv");
    QFile file(payroll_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("姓名,待发薪金,剩余月份数\n张三,120000,12\n李四,60000,6\n");
}

void TestPayrollLink::fieldTexts_data() {
    QTest::addColumn<PlanCell>("cell");
    QTest::addColumn<CellKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("field");

    QTest::newRow("a CSV field as it is")
        << PlanCell::Pay << CellKind::Field << " 6833.33" << 0.0 << " 6833.33";
    QTest::newRow("a text cell as it is")
        << PlanCell::Pay << CellKind::Text << "abc" << 0.0 << "abc";
    QTest::newRow("an empty cell") << PlanCell::Paid << CellKind::Empty << "" << 0.0 << "";
    QTest::newRow("a number of two decimals")
        << PlanCell::Pay << CellKind::Number << "" << 5000.17 << "5000.17";
    // 8333.33 x 12 in a sheet: 99999.96 in the 15 digits it shows.
    QTest::newRow("a number computed in the sheet")
        << PlanCell::Pay << CellKind::Number << "" << 8333.33 * 12 << "99999.96";
    QTest::newRow("a number of three decimals, a fault still")
        << PlanCell::Pay << CellKind::Number << "" << 0.005 << "0.005";
    QTest::newRow("a number of months") << PlanCell::Months << CellKind::Number << "" << 6.0 << "6";
    QTest::newRow("half a month, a fault still")
        << PlanCell::Months << CellKind::Number << "" << 6.5 << "6.5";
    QTest::newRow("a truth value") << PlanCell::FirstJob << CellKind::Truth << "" << 1.0 << "true";
    QTest::newRow("a false one") << PlanCell::FirstJob << CellKind::Truth << "" << 0.0 << "false";
}

void TestPayrollLink::fieldTexts() {
    QFETCH(PlanCell, cell);
    QFETCH(CellKind, kind);
    QFETCH(QString, text);
    QFETCH(double, number);
    QFETCH(QString, field);
    InputCell input;
    input.kind = kind;
    input.text = text.toStdString();
    input.number = number;
    QCOMPARE(tovanic::planner::fieldTextOf(inputColumn(cell), input), field);
}

void TestPayrollLink::aChosenRowIsPlannedAsInThePane() {
    YearPlanner planner(tovanic::cents::findRules("2011-09"));
    auto *pane = new PayrollPane;
    tovanic::planner::linkPayrollPane(planner, *pane);
    QVERIFY(planned(*pane, payroll_));
    const QAbstractItemModel &model = *pane->table()->model();
    const int total = columnNamed(model, "总税");
    QVERIFY(total >= 0);

    for (const int row : {1, 0}) {
        pane->table()->setCurrentIndex(model.index(row, 0));
        const QString pay = model.data(model.index(row, 1)).toString();
        QCOMPARE(planner.input(PlanCell::Pay), pay);
        QCOMPARE(planner.input(PlanCell::Months), model.data(model.index(row, 2)).toString());
        QCOMPARE(planner.result("总税"), model.data(model.index(row, total)).toString());
    }
    // 120000 over 12 months: 10000 a month would owe (10000 - 3500) x 20 %
    // - 555 = 745 a month, 8940 a year; the plan pays less.
    QVERIFY(planner.result("总税").toDouble() < 8940);
}

void TestPayrollLink::thePaneFollowsTheSchedule() {
    YearPlanner planner(tovanic::cents::findRules("2011-09"));
    auto *pane = new PayrollPane;
    tovanic::planner::linkPayrollPane(planner, *pane);
    QVERIFY(planned(*pane, payroll_));
    // The three columns of the file and the ten of a monthly plan.
    QCOMPARE(pane->table()->model()->columnCount(), 3 + 10);
    QSignalSpy finished(pane, &PayrollPane::finished);
    planner.setRules(*tovanic::cents::findRules("2019"));
    QVERIFY(finished.wait(30000));
    // The 27 columns of the plan of 2019.
    QCOMPARE(pane->table()->model()->columnCount(), 3 + 27);
    QCOMPARE(pane->schedule().rules, tovanic::cents::findRules("2019"));
}

// 800 x 600 less openbox's frame and margins, or 1024 x 600 less two panels.
void TestPayrollLink::withThePaneItFitsSmallScreens() {
    YearPlanner planner(tovanic::cents::findRules("2019"));
    tovanic::planner::linkPayrollPane(planner, *new PayrollPane);
    planner.show();
    const QSize least = planner.minimumSizeHint().expandedTo(planner.minimumSize());
    QVERIFY2(least.width() <= 780 && least.height() <= 520,
             qPrintable(QStringLiteral("%1 x %2").arg(least.width()).arg(least.height())));
}

QTEST_MAIN(TestPayrollLink)
#include "tst_payroll_link.moc"
