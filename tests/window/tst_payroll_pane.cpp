/*
 * Drives the payroll pane against CSV files written to a temporary folder and checks the table,
 * bad-row list, signals, cancelling, saving and file dialogs. The two small files are written
 * once, before the tests, and shared by them; each test builds its own pane, so no plan carries
 * over. Most of the tests go through planned(), which opens a file and turns the asynchronous
 * finished signal into a yes or no. Tests that expect a second plan, or a cancelled one, set up
 * their own spy before they trigger it.
 */
#include "../payroll/plan_program.h"

#include "support/modal_support.h"
#include "support/payroll_fixtures.h"
#include "window/payroll_view/payroll_pane.h"
#include "window/payroll_view/payroll_table_model.h"

#include <QAction>
#include <QFileDialog>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace tovanic;
using namespace tovanic::test;

namespace {

// Opens the file in the pane and waits for its plan.
bool planned(PayrollPane &pane, const QString &path) {
    // The spy must exist before openFile(), or an early signal would be missed. wait() counts only
    // signals that arrive after it is called, so the helper relies on finished coming from the
    // event loop and not from inside openFile().
    QSignalSpy finished(&pane, &PayrollPane::finished);
    pane.openFile(path);
    // The signal's first argument tells success from failure: a cancelled plan also emits
    // finished, but with false. A timeout of 30 seconds counts as not planned.
    return finished.wait(30000) && finished.first().first().toBool();
}

} // namespace

class TestPayrollPane : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void tableWorkedByHand_data();
    void tableWorkedByHand();
    void badRowsGoToTheirRows();
    void chosenRowAsTypedValues();
    void scheduleFromOutside();
    void cancelKeepsNothing();
    void savedAsTovanicPlanWrites_data();
    void savedAsTovanicPlanWrites();
    void notSavedWithBadRows();
    void fileDialogs_data();
    void fileDialogs();

  private:
    // Removed with its contents when the test object goes, so files made here need no cleanup of
    // their own.
    QTemporaryDir dir_;
    QString small_, good_;
};

void TestPayrollPane::initTestCase() {
    QVERIFY(dir_.isValid());
    small_ = dir_.filePath("pay.csv");
    good_ = dir_.filePath("good.csv");
    QVERIFY(writeFile(small_, kSmallPayroll));
    QVERIFY(writeFile(good_, kGoodPayroll));
}

void TestPayrollPane::tableWorkedByHand_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::newRow("张三's 月税") << 0 << 7 << "228.33";
    QTest::newRow("张三's 总税") << 0 << 10 << "3279.96";
    QTest::newRow("李四 unquoted") << 1 << 0 << "李, 四";
    QTest::newRow("李四's 月薪") << 1 << 4 << "5000.04";
    QTest::newRow("王五's pay") << 2 << 1 << "abc";
    // A row that cannot be planned keeps its input, "abc" in column 1, while its first planned
    // column stays blank.
    QTest::newRow("王五 unplanned") << 2 << 4 << "";
    QTest::newRow("钱七's 月薪") << 3 << 4 << "4999.83";
    QTest::newRow("钱七's 节税") << 3 << 13 << "0.06";
}

void TestPayrollPane::tableWorkedByHand() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    PayrollPane pane;
    QVERIFY(planned(pane, small_));
    const QAbstractItemModel *model = pane.table()->model();
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->columnCount(), 14);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), "待发薪金");
    QCOMPARE(model->headerData(13, Qt::Horizontal).toString(), "节税");
    // Each row named by its line in the file: 赵六's line 5 has no row.
    QCOMPARE(model->headerData(3, Qt::Vertical).toString(), "6");
    QCOMPARE(model->data(model->index(row, column)).toString(), text);
}

void TestPayrollPane::badRowsGoToTheirRows() {
    PayrollPane pane;
    pane.show();
    QVERIFY(planned(pane, small_));
    QListWidget *list = pane.badRowList();
    QCOMPARE(list->count(), 2);
    QVERIFY(list->item(0)->text().startsWith("pay.csv:4: 待发薪金"));
    QVERIFY(list->item(1)->text().startsWith("pay.csv:5: "));
    QVERIFY(pane.statusText().contains("2 行无法规划"));

    QSignalSpy chosen(&pane, &PayrollPane::rowChosen);
    // Emitting the list's signal stands in for a double click or Enter, so the test does not
    // depend on the platform's activation style.
    emit list->itemActivated(list->item(0));
    QCOMPARE(pane.table()->currentIndex().row(), 2);
    QVERIFY(pane.table()->selectionModel()->isRowSelected(2, {}));
    QCOMPARE(chosen.count(), 1);
    // 赵六's line has no row: shown as the file has it.
    emit list->itemActivated(list->item(1));
    QVERIFY(pane.sourceText().contains("赵六,1,2"));
    // Activating an entry without a table row must leave the selection on the row chosen before.
    QCOMPARE(pane.table()->currentIndex().row(), 2);
}

void TestPayrollPane::chosenRowAsTypedValues() {
    PayrollPane pane;
    pane.show();
    QVERIFY(planned(pane, small_));
    QSignalSpy chosen(&pane, &PayrollPane::rowChosen);
    pane.table()->setFocus();
    // Any cell will do: choosing column 2 still hands over the whole of row 3, and the signal must
    // come once, not once per column.
    pane.table()->setCurrentIndex(pane.table()->model()->index(3, 2));
    QCOMPARE(chosen.count(), 1);
    const auto row = chosen.first().first().value<payroll::RowInput>();
    QCOMPARE(row.line, 6);
    QCOMPARE(QString::fromStdString(row.names[0]), "姓名");
    QCOMPARE(QString::fromStdString(row.cells[0].text), "钱七");
    const payroll::RowCells cells = row.planCells();
    QCOMPARE(cells[payroll::PlanCell::Pay].kind, payroll::CellKind::Field);
    // The pay arrives as the text in the file, so 60000.05 is compared without any rounding.
    QCOMPARE(QString::fromUtf8(cells[payroll::PlanCell::Pay].text), "60000.05");
    QCOMPARE(QString::fromUtf8(cells[payroll::PlanCell::Months].text), "12");
}

void TestPayrollPane::scheduleFromOutside() {
    PayrollPane pane;
    QVERIFY(planned(pane, good_));
    QCOMPARE(pane.table()->model()->columnCount(), 14);
    // Created after the first plan has finished, so it records only the replanning that
    // setSchedule() starts.
    QSignalSpy finished(&pane, &PayrollPane::finished);
    payroll::Schedule schedule;
    schedule.rules = cents::findRules("2019");
    // Stops here if no rules are found for 2019; otherwise the later checks would fail for a
    // reason hard to see.
    QVERIFY(schedule.rules);
    pane.setSchedule(schedule);
    QVERIFY(finished.wait(30000));
    // The 27 columns of the plan of 2019, planned anew from the file.
    QCOMPARE(pane.table()->model()->columnCount(), 4 + 27);
    // The first four columns precede the plan's own, so header 9 is the sixth column of the 2019
    // plan. The default table has 14 = 4 + 10.
    QCOMPARE(pane.table()->model()->headerData(9, Qt::Horizontal).toString(), "1月预扣");
    QCOMPARE(pane.table()->model()->rowCount(), 3);
}

void TestPayrollPane::cancelKeepsNothing() {
    const QString path = dir_.filePath("long.csv");
    // Large enough that planning is still running when the click on cancel comes. With a short
    // file the plan could finish first, and finished would carry true.
    constexpr int kRows = 400000;
    QVERIFY(writeFile(path, longPayroll(kRows)));
    PayrollPane pane;
    pane.show();
    // Gives the pane a finished plan first, so that the checks for an empty table below prove it
    // was dropped rather than never there.
    QVERIFY(planned(pane, small_));
    QSignalSpy finished(&pane, &PayrollPane::finished);
    pane.openFile(path);
    QVERIFY(pane.planning());
    QVERIFY(pane.cancelButton()->isVisible());
    QVERIFY(pane.cancelButton()->isEnabled());
    QVERIFY(!pane.saveAction()->isEnabled());
    // Nothing of the plan before is shown while this one is made.
    QCOMPARE(pane.table()->model()->rowCount(), 0);
    // Waits until records have really been read, so the cancel lands in the middle of the work and
    // not before it starts.
    QTRY_VERIFY_WITH_TIMEOUT(pane.recordsRead() > 0, 20000);
    QTest::mouseClick(pane.cancelButton(), Qt::LeftButton);
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(!pane.planning());
    QVERIFY(!pane.plan());
    QCOMPARE(pane.table()->model()->rowCount(), 0);
    QCOMPARE(pane.badRowList()->count(), 0);
    QVERIFY(pane.statusText().startsWith("已取消"));
    QVERIFY(!pane.saveAction()->isEnabled());
    const QString out = dir_.filePath("cancelled.csv");
    // The disabled action only stops the user; calling saveTo() directly must refuse as well and
    // leave no file behind.
    QVERIFY(!pane.saveTo(out));
    QVERIFY(!QFile::exists(out));
}

void TestPayrollPane::savedAsTovanicPlanWrites_data() {
    QTest::addColumn<QString>("suffix");
    QTest::newRow("CSV") << ".csv";
    QTest::newRow("workbook") << ".xlsx";
}

void TestPayrollPane::savedAsTovanicPlanWrites() {
    QFETCH(QString, suffix);
    PayrollPane pane;
    QVERIFY(planned(pane, good_));
    // A fresh folder for each data row, apart from the shared one, so the saved and expected files
    // can only come from this run.
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved" + suffix);
    const QString expected = dir.filePath("expected" + suffix);
    QVERIFY(pane.saveTo(saved));
    QVERIFY(pane.statusText().contains("saved" + suffix));
    QCOMPARE(runPlan({"--quiet", "-o", expected, good_}).status, 0);
    if (suffix == ".xlsx") {
        // Guards the next comparison: two workbooks that could not be read might otherwise compare
        // equal as empty.
        QVERIFY(workbookContent(saved).size() > 3);
        // Workbooks are compared by content, while CSV files are compared whole.
        QCOMPARE(workbookContent(saved), workbookContent(expected));
    } else {
        QCOMPARE(readFile(saved), readFile(expected));
    }
}

void TestPayrollPane::notSavedWithBadRows() {
    PayrollPane pane;
    QVERIFY(planned(pane, small_));
    const QString out = dir_.filePath("refused.xlsx");
    QVERIFY(!pane.saveTo(out));
    QVERIFY(!QFile::exists(out));
    // Told why, in the pane.
    QVERIFY(pane.statusText().contains("2 行无法规划"));
    QVERIFY(pane.statusText().contains("tovanic-plan"));
    // Aims the save at the source file itself, which must come through unchanged.
    QVERIFY(!pane.saveTo(small_));
    QCOMPARE(readFile(small_), kSmallPayroll);
}

void TestPayrollPane::fileDialogs_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("patterns"); // that the dialog's filters offer
    QTest::addColumn<QStringList>("notOffered");
    // The closing bracket in "*.xls)" matters: a plain "*.xls" would also match inside "*.xlsx",
    // so the save dialog's check for its absence would fail.
    QTest::newRow("打开, Ctrl+O") << int(Qt::Key_O) << QStringList{"*.csv", "*.xlsx", "*.xls)"}
                                  << QStringList{};
    // An .xls is never written.
    QTest::newRow("另存为, Ctrl+S")
        << int(Qt::Key_S) << QStringList{"*.csv", "*.xlsx"} << QStringList{"*.xls)"};
}

void TestPayrollPane::fileDialogs() {
    QFETCH(int, key);
    QFETCH(QStringList, patterns);
    QFETCH(QStringList, notOffered);
    PayrollPane pane;
    pane.setLastFolder(dir_.path());
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QVERIFY(planned(pane, good_));
    QStringList filters;
    QString folder;
    // Must be registered before the key press, because a modal dialog runs its own event loop and
    // keyClick() does not return until it closes.
    onNextModal([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            filters = dialog->nameFilters();
            folder = dialog->directory().absolutePath();
        }
        // Closes whatever modal appears, even one that is not a file dialog, so the test cannot
        // hang; filters then stays empty and the check after the key press fails.
        modal->close();
    });
    // Keyboard shortcuts work only in an active window, and the key goes to the table as it would
    // for a user.
    pane.activateWindow();
    pane.table()->setFocus();
    QTest::keyClick(pane.table(), Qt::Key(key), Qt::ControlModifier);
    QVERIFY(!filters.isEmpty());
    const QString all = filters.join(' ');
    for (const QString &pattern : patterns)
        QVERIFY2(all.contains(pattern), qPrintable(all));
    for (const QString &pattern : notOffered)
        QVERIFY2(!all.contains(pattern), qPrintable(all));
    QCOMPARE(folder, QDir(dir_.path()).absolutePath());
    // Closed without a choice: the plan stays as it was.
    QVERIFY(!pane.planning());
    QCOMPARE(pane.table()->model()->rowCount(), 3);
}

// The class is declared in a .cpp file, so its moc output has to be included at the end for the
// slots to be found.
QTEST_MAIN(TestPayrollPane)
#include "tst_payroll_pane.moc"
