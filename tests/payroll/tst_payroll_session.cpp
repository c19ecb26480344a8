/*
 * Plans whole payroll files and checks the result: cell texts, sums, bad rows and their places,
 * typed workbook cells, saved files and cancelling. Most checks go through planFile, which plans a
 * path in this process and hands back a PlanResult whose plan is then read or saved. The save
 * tests also run the command-line program on the same input and options and want the same outcome
 * from both. The slots share one temporary folder and the small payroll that initTestCase writes
 * there, so that slot has to succeed before the others mean anything.
 */
#include "plan_program.h"

#include "payroll/session/payroll_plan.h"
#include "support/payroll_fixtures.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <iconv.h>
#include <thread>

using namespace tovanic;
using namespace tovanic::payroll;
using namespace tovanic::test;

namespace {

// Its PlanProgress ends with the call, so nothing can cancel this plan; cancelledLeavesNothing
// calls planPayroll itself to keep hold of one.
PlanResult planFile(const QString &path, const Schedule &schedule = {}) {
    PlanProgress progress;
    return planPayroll(path.toStdString(), {}, schedule, progress);
}

// The schedule that tovanic-plan's options name.
Schedule scheduleOf(const QStringList &options) {
    Schedule schedule;
    // ++i takes an option's value and steps past it, so --rules and --year need a value after
    // them. With {"--rules", "2019", "--year", "2024"}, i = 0 reads item 1 and the loop goes on at
    // 2, which reads item 3. Other words are passed over.
    for (qsizetype i = 0; i < options.size(); ++i) {
        if (options[i] == "--rules")
            schedule.rules = cents::findRules(options[++i].toStdString());
        else if (options[i] == "--fold-bonus")
            schedule.foldBonus = true;
        else if (options[i] == "--exact")
            schedule.exact = true;
        else if (options[i] == "--year")
            schedule.year = options[++i].toInt();
    }
    return schedule;
}

// iconv_open takes the target encoding first, then the source.
QByteArray converted(const QByteArray &utf8, const char *encoding) {
    iconv_t convert = iconv_open(encoding, "UTF-8");
    // Four bytes for each byte of input hold the longest GB18030 or UTF-16 form of a character, so
    // the text fits in one call.
    QByteArray out(utf8.size() * 4 + 16, '\0');
    char *in = const_cast<char *>(utf8.constData());
    std::size_t inLeft = static_cast<std::size_t>(utf8.size());
    char *at = out.data();
    std::size_t outLeft = static_cast<std::size_t>(out.size());
    iconv(convert, &in, &inLeft, &at, &outLeft);
    iconv_close(convert);
    // iconv lowers outLeft by what it writes, so size less outLeft is the length of the converted
    // text; the zeros after it are cut off.
    out.resize(out.size() - static_cast<qsizetype>(outLeft));
    return out;
}

} // namespace

// Qt Test runs initTestCase first, then the other slots in order; a slot with a partner named
// _data runs once for each row of that table.
class TestPayrollSession : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void textsWorkedByHand_data();
    void textsWorkedByHand();
    void badRowsWithTheirPlaces();
    void typedInputOfARow();
    void savedAsTovanicPlanWrites_data();
    void savedAsTovanicPlanWrites();
    void notSavedWithBadRows();
    void cancelledLeavesNothing_data();
    void cancelledLeavesNothing();

  private:
    // Removed with its contents when the test object goes. Slots share it, so each file in it
    // needs a name of its own.
    QTemporaryDir dir_;
    QString small_;
};

void TestPayrollSession::initTestCase() {
    QVERIFY(dir_.isValid());
    small_ = dir_.filePath("pay.csv");
    QVERIFY(writeFile(small_, kSmallPayroll));
}

void TestPayrollSession::textsWorkedByHand_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    // Columns: 姓名 待发薪金 剩余月份数 已发一次性奖金总和, then the plan's ten.
    QTest::newRow("张三's name") << 0 << 0 << "张三";
    QTest::newRow("张三's 月薪") << 0 << 4 << "6833.33";
    QTest::newRow("张三's 多一分月数") << 0 << 5 << "4";
    QTest::newRow("张三's 节税") << 0 << 13 << "1660.08";
    QTest::newRow("a quoted name unquoted") << 1 << 0 << "李, 四";
    // A carried cell left empty stays empty in the text; it does not become 0.00.
    QTest::newRow("an empty cell") << 1 << 3 << "";
    QTest::newRow("李四's 一次性奖金") << 1 << 8 << "0.13";
    QTest::newRow("李四's 全按月薪总税") << 1 << 12 << "45.02";
    // A bad row that has its cells keeps them as typed, while its plan columns are empty.
    QTest::newRow("王五's pay as typed") << 2 << 1 << "abc";
    QTest::newRow("王五 has no plan") << 2 << 10 << "";
    QTest::newRow("钱七 after the bad rows") << 3 << 8 << "2.09";
    QTest::newRow("钱七's 总税") << 3 << 10 << "539.94";
}

void TestPayrollSession::textsWorkedByHand() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    const PlanResult result = planFile(small_);
    QCOMPARE(result.status, PlanResult::Status::Planned);
    // A failed QCOMPARE leaves the slot, so the plan is reached only when the status is Planned.
    const PayrollPlan &plan = *result.plan;
    // 赵六 has no row: his cells were never found.
    QCOMPARE(plan.rowCount(), std::size_t{4});
    QCOMPARE(plan.columnCount(), std::size_t{14});
    QCOMPARE(plan.carriedCount(), std::size_t{4});
    // The four carried columns come first, so column 6 is the plan's own column 6 - 4 = 2.
    QCOMPARE(QString::fromStdString(plan.columnNames()[6]), kMonthlyPlanColumns[2]);
    QCOMPARE(QString::fromStdString(
                 plan.text(static_cast<std::size_t>(row), static_cast<std::size_t>(column))),
             text);
}

void TestPayrollSession::badRowsWithTheirPlaces() {
    const PlanResult result = planFile(small_);
    QCOMPARE(result.status, PlanResult::Status::Planned);
    const PayrollPlan &plan = *result.plan;
    // The good rows' sums: 3279.96 + 45.00 + 539.94 and 1660.08 + 0.02 + 0.06.
    QCOMPARE(plan.summary().rows, 3);
    QCOMPARE(QString::fromStdString(plan.summary().totalTax), "3864.90");
    QCOMPARE(QString::fromStdString(plan.summary().saving), "1660.16");
    // Five records: three planned and two bad. Only one bad record has a row, hence four rows in
    // textsWorkedByHand.
    QCOMPARE(plan.badRowCount(), 2);
    QCOMPARE(plan.badRows().size(), std::size_t{2});
    const BadRow &wang = plan.badRows()[0];
    QCOMPARE(QString::fromStdString(wang.place), "pay.csv:4");
    QVERIFY(QString::fromStdString(wang.message).startsWith("pay.csv:4: 待发薪金: \"abc\""));
    QCOMPARE(wang.line, 4);
    QCOMPARE(wang.row, std::size_t{2});
    QVERIFY(plan.bad(2));
    QVERIFY(!plan.bad(3));
    // Compares addresses: badRowOf must point at the entry in badRows() itself, not at a copy. A
    // good row gives null.
    QCOMPARE(plan.badRowOf(2), &wang);
    QCOMPARE(plan.badRowOf(0), nullptr);
    const BadRow &zhao = plan.badRows()[1];
    QCOMPARE(QString::fromStdString(zhao.place), "pay.csv:5");
    QCOMPARE(zhao.line, 5);
    // "赵六,1,2" has three fields for four columns, so it gets no row, yet its line number still
    // finds the source text.
    QCOMPARE(zhao.row, kNoRow);
    QCOMPARE(QString::fromStdString(plan.sourceLine(5)), "赵六,1,2");
    QCOMPARE(plan.line(3), 6);
}

void TestPayrollSession::typedInputOfARow() {
    const QString path = dir_.filePath("typed.xlsx");
    QVERIFY(writeGoodWorkbook(path));
    const PlanResult result = planFile(path);
    QCOMPARE(result.status, PlanResult::Status::Planned);
    QCOMPARE(QString::fromStdString(result.plan->sheetName()), "工资");
    const RowInput row = result.plan->input(1);
    QCOMPARE(row.line, 4); // the sheet's row, below the title and the header
    QCOMPARE(row.names.size(), std::size_t{5});
    QCOMPARE(QString::fromStdString(row.names[2]), "待发薪金");
    QCOMPARE(row.cells[0].kind, CellKind::Text);
    QCOMPARE(QString::fromStdString(row.cells[0].text), "李, 四");
    // 42006 days from 1899-12-30: 2015-01-02, as its format shows it.
    QCOMPARE(row.cells[1].kind, CellKind::Date);
    QCOMPARE(QString::fromStdString(row.cells[1].shown), "2015-01-02");
    // planCells() picks cells by their part in the plan, not by position: here the pay is the
    // third column, after the name and a date.
    const RowCells cells = row.planCells();
    QCOMPARE(cells[PlanCell::Pay].kind, CellKind::Number);
    QCOMPARE(cells[PlanCell::Pay].number, 5000.17);
    QCOMPARE(cells[PlanCell::Months].number, 1.0);
    QCOMPARE(cells[PlanCell::Paid].kind, CellKind::Empty);
    QCOMPARE(row.columns[planCellIndex(PlanCell::WagesPaid)], kNoColumn);
}

void TestPayrollSession::savedAsTovanicPlanWrites_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("inputKind"); // csv; xlsx, made here; xls, the fixture
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("workbookOut");

    const QStringList none;
    QTest::newRow("CSV to CSV") << kGoodPayroll << "csv" << none << false;
    QTest::newRow("CSV to a workbook") << kGoodPayroll << "csv" << none << true;
    QTest::newRow("2019 to CSV") << kGoodPayroll << "csv"
                                 << QStringList{"--rules", "2019", "--year", "2024"} << false;
    QTest::newRow("2019 folded to a workbook")
        << kGoodPayroll << "csv" << QStringList{"--rules", "2019", "--fold-bonus", "--year", "2024"}
        << true;
    QTest::newRow("2008-03 to CSV")
        << kGoodPayroll << "csv" << QStringList{"--rules", "2008-03"} << false;
    QTest::newRow("exact to CSV") << kGoodPayroll << "csv" << QStringList{"--exact"} << false;
    QTest::newRow("GB18030 kept") << converted(kGoodPayroll, "GB18030") << "csv" << none << false;
    QTest::newRow("UTF-8 mark kept") << "\xEF\xBB\xBF" + kGoodPayroll << "csv" << none << false;
    // iconv puts no mark before UTF-16BE, so the planner must recognise the encoding from the
    // text's bytes.
    QTest::newRow("UTF-16 as UTF-16LE with a mark")
        << converted(kGoodPayroll, "UTF-16BE") << "csv" << none << false;
    // replace works in place, so it gets a copy.
    QTest::newRow("semicolons kept")
        << QByteArray(kGoodPayroll).replace(',', ';') << "csv" << none << false;
    QTest::newRow("workbook to CSV") << QByteArray() << "xlsx" << none << false;
    QTest::newRow("workbook to a workbook") << QByteArray() << "xlsx" << none << true;
    QTest::newRow(".xls to CSV") << QByteArray() << "xls" << none << false;
    QTest::newRow(".xls to a workbook") << QByteArray() << "xls" << none << true;
}

void TestPayrollSession::savedAsTovanicPlanWrites() {
    QFETCH(QByteArray, input);
    QFETCH(QString, inputKind);
    QFETCH(QStringList, options);
    QFETCH(bool, workbookOut);
    QTemporaryDir dir;
    const QString in = dir.filePath("in." + inputKind);
    if (inputKind == "xls")
        QVERIFY(QFile::copy(TOVANIC_FIXTURES "/pay.xls", in));
    else
        QVERIFY(inputKind == "xlsx" ? writeGoodWorkbook(in) : writeFile(in, input));
    // The program learns the form to write from this suffix alone, while save() is told by its
    // SaveForm.
    const QString suffix = workbookOut ? ".xlsx" : ".csv";
    const QString saved = dir.filePath("saved" + suffix);
    const QString expected = dir.filePath("expected" + suffix);

    const PlanResult result = planFile(in, scheduleOf(options));
    QCOMPARE(result.status, PlanResult::Status::Planned);
    // save() refuses a plan with bad rows, so the input must have none.
    QCOMPARE(result.plan->badRowCount(), 0);
    const SaveResult save =
        result.plan->save(saved.toStdString(), workbookOut ? SaveForm::Workbook : SaveForm::Text);
    QCOMPARE(save.status, SaveResult::Status::Saved);

    const PlanRun run = runPlan(options + QStringList{"--quiet", "-o", expected, in});
    QCOMPARE(run.status, 0);
    if (workbookOut) {
        const auto parts = workbookContent(saved);
        // Keeps two unreadable workbooks from passing as equal because both came back empty.
        QVERIFY(parts.size() > 3);
        QCOMPARE(parts, workbookContent(expected));
    } else {
        QCOMPARE(readFile(saved), readFile(expected));
    }
}

void TestPayrollSession::notSavedWithBadRows() {
    const PlanResult result = planFile(small_);
    const QString out = dir_.filePath("kept.csv");
    // Old content put there first shows whether a refused save truncates or replaces the file.
    QVERIFY(writeFile(out, "as it was\n"));
    QCOMPARE(result.plan->save(out.toStdString(), SaveForm::Text).status,
             SaveResult::Status::BadRows);
    QCOMPARE(readFile(out), QByteArray("as it was\n"));
    // As tovanic-plan: nothing written over the file with a bad row.
    const PlanRun run = runPlan({"--quiet", "-o", out, small_});
    QCOMPARE(run.status, 65);
    QCOMPARE(readFile(out), QByteArray("as it was\n"));
}

void TestPayrollSession::cancelledLeavesNothing_data() {
    QTest::addColumn<int>("afterRecords"); // set once this many are read; 0: from the start
    QTest::newRow("from the start") << 0;
    QTest::newRow("mid-way") << 4096;
}

void TestPayrollSession::cancelledLeavesNothing() {
    QFETCH(int, afterRecords);
    // Far more than the 4096 records of the mid-way case, so that the planner is still reading
    // when cancel is set.
    constexpr int kRows = 300000;
    const QString path = dir_.filePath("long.csv");
    // The second data row finds the file already there and uses it again.
    if (!QFile::exists(path))
        QVERIFY(writeFile(path, longPayroll(kRows)));
    PlanProgress progress;
    progress.cancel = afterRecords == 0;
    PlanResult result;
    // The thread holds path, progress and result by reference. No QVERIFY or QCOMPARE may stand
    // between here and join(): a failure would return from the slot and destroy a running
    // std::thread, which ends the program.
    std::thread planner([&] { result = planPayroll(path.toStdString(), {}, {}, progress); });
    if (afterRecords > 0) {
        while (progress.records.load() < afterRecords)
            std::this_thread::yield();
        progress.cancel = true;
    }
    // result is written by the other thread, so it may be read only after this.
    planner.join();
    QCOMPARE(result.status, PlanResult::Status::Cancelled);
    QVERIFY(!result.plan);
    QVERIFY(progress.records.load() < kRows);
    // Of a text, its bytes read of all of them.
    QCOMPARE(progress.totalBytes.load(), QFileInfo(path).size());
    QVERIFY(progress.bytes.load() > 0);
    // Cancelled mid-way, the bytes read must fall short of the total; with cancel set from the
    // start they may reach it.
    QVERIFY(progress.bytes.load() < progress.totalBytes.load() || afterRecords == 0);
}

// Starts a QCoreApplication, so no display is needed. The .moc include below is there because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestPayrollSession)
#include "tst_payroll_session.moc"
