// tovanic-plan on Excel 97-2003 workbooks (.xls): a payroll kept in one plans
// as the same payroll in CSV does, its sheets are chosen by name, and an .xls
// or an .ods under another name is told as what it is. The workbooks are the
// ones that fixtures/make_xls.sh made with LibreOffice.
#include "plan_program.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Runs tovanic-plan through runPlan and compares its exit status, standard output and standard
// error with texts written out here. initTestCase puts pay.csv and pay.xls into one temporary
// directory that the later tests share, so a test that writes there has to use other names. Most
// tests are a pair: the _data slot lists rows, and the slot of the same name fetches one row at a
// time and runs the program on it.
class TestPayrollXls : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void anXlsPlansAsItsCsv_data();
    void anXlsPlansAsItsCsv();
    void aWorkbookWrittenFromAnXlsReadsBack();
    void sheetsAreChosenByName_data();
    void sheetsAreChosenByName();
    void aWorkbookUnderAnotherNameIsTold_data();
    void aWorkbookUnderAnotherNameIsTold();
    void optionsThatDoNotFitAreRefused_data();
    void optionsThatDoNotFitAreRefused();

  private:
    QString path(const QString &name) const { return directory_.filePath(name); }
    QTemporaryDir directory_;
};

namespace {

// Returns a value, so QVERIFY, which returns nothing from the function it fails in, cannot be used
// here. A missing fixture ends the whole program through qFatal, because without it no comparison
// below would mean anything.
QByteArray fixture(const QString &name) {
    QFile file(QStringLiteral(TOVANIC_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(name));
    return file.readAll();
}

// A failed QVERIFY or QCOMPARE leaves only this helper: the failure is recorded, but the calling
// test runs on. Truncate makes the file hold just these bytes when the name was there before.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Sheet1 of pay.xls as CSV: the hire dates as their serial days, which
// Python's date(2015, 3, 1) - date(1899, 12, 30) and the like give.
const QByteArray kPayrollCsv = "工号,姓名,入职日期,待发薪金,剩余月份数,已发一次性奖金总和\n"
                               "00012,张三,42064,100000,12,0\n"
                               "002,\"李四, 财务部\",44027,200000,12,60000\n"
                               "003,王五,45322,5000.17,1,\n";
// Defined before the texts that add it in: these constants are initialised at run time in the
// order they stand, so moving this one below kPlannedCsv would join an array not yet constructed.
const QByteArray kPlanColumns = "月薪,多一分月数,多一分月税,月税,一次性奖金,奖金税,总税,已扣税,"
                                "全按月薪总税,节税";
// The plans of the three, worked by hand (as in tst_payroll_workbooks).
const QByteArray kPlannedCsv =
    "工号,姓名,入职日期,待发薪金,剩余月份数,已发一次性奖金总和," + kPlanColumns + "\n" +
    "00012,张三,42064,100000,12,0,"
    "6833.33,4,228.33,228.33,18000.00,540.00,3279.96,0.00,4940.04,1660.08\n"
    "002,\"李四, 财务部\",44027,200000,12,60000,"
    "12666.69,0,1286.67,1286.67,47999.72,9599.94,25039.98,11445.00,27440.04,2400.06\n"
    "003,王五,45322,5000.17,1,,5000.04,0,45.00,45.00,0.13,0.00,45.00,0.00,45.02,0.02\n";
// The same from the .xls, whose hire dates are shown as dates (the serial
// days above, counted from 1899-12-30).
QByteArray shownAsDates(QByteArray planned) {
    // The commas on both sides make each pattern match a whole field, so digits inside an amount
    // are left alone. The replacements work on the copy passed in, and kPlannedCsv keeps its
    // serial days.
    return planned.replace(",42064,", ",2015-03-01,")
        .replace(",44027,", ",2020-07-15,")
        .replace(",45322,", ",2024-01-31,");
}
// Derived from kPlannedCsv so that the two expectations can differ only in the three hire dates.
const QByteArray kPlannedXls = shownAsDates(kPlannedCsv);
// The sums of the rows above: 3279.96 + 25039.98 + 45.00 = 28364.94 and 1660.08 + 2400.06 + 0.02 =
// 4060.16. There is no line end, as the .xls row goes on with the skipped row.
const QByteArray kSummary = "tovanic-plan: 3 rows planned; sum of 总税 28364.94, sum of 节税 "
                            "4060.16";

} // namespace

// Runs once, before the other slots. The CSV is written from the constant and the .xls copied from
// the fixtures, so a change to the rows of either has to be made in both.
void TestPayrollXls::initTestCase() {
    QVERIFY(directory_.isValid());
    writeFile(path("pay.csv"), kPayrollCsv);
    writeFile(path("pay.xls"), fixture("pay.xls"));
}

void TestPayrollXls::anXlsPlansAsItsCsv_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("summary");
    QTest::addColumn<QByteArray>("planned");
    QTest::newRow("the CSV") << "pay.csv" << kSummary + "\n" << kPlannedCsv;
    // Below the data, a row of cells formatted and left empty.
    QTest::newRow("the .xls") << "pay.xls" << kSummary + "; 1 empty row skipped\n" << kPlannedXls;
}

void TestPayrollXls::anXlsPlansAsItsCsv() {
    QFETCH(QString, input);
    QFETCH(QByteArray, summary);
    QFETCH(QByteArray, planned);
    // No -q here, so the summary line is expected on standard error next to the plan on standard
    // output.
    const PlanRun run = runPlan({path(input)});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, planned);
    QCOMPARE(run.err, summary);
}

// Planned into a workbook, the cells of the .xls are there with their
// kinds: planned again in place of that plan, the same CSV.
void TestPayrollXls::aWorkbookWrittenFromAnXlsReadsBack() {
    // If the hire dates lost their format on the way into the .xlsx, the second run would print
    // 42064 where kPlannedXls has 2015-03-01. In the same way the text 00012 would lose its zeros
    // if it were stored as a number. The second run has no -o, so its plan comes out as CSV.
    const QString planned = path("planned.xlsx");
    QCOMPARE(runPlan({"-q", "-o", planned, path("pay.xls")}).status, 0);
    const PlanRun again = runPlan({"-q", "--replace-plan", planned});
    QCOMPARE(again.status, 0);
    QCOMPARE(again.out, kPlannedXls);
}

// The rows use both spellings of the option, the name as an argument of its own and the name after
// an equals sign. Status 65 goes with a fault in the input; the fault in B3 still lets the header
// and the row of 甲 out, whereas an unknown sheet gives no output.
void TestPayrollXls::sheetsAreChosenByName_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    // 甲's 5000 in one month is taxed 45 (1500 over the allowance, at 3 %);
    // 乙's pay is =1/0, and the rows after a bad one are not written.
    QTest::newRow("工资 by name")
        << QStringList{"--sheet", "工资"} << 65
        << "姓名,待发薪金,剩余月份数," + kPlanColumns +
               "\n甲,5000,1,5000.00,0,45.00,45.00,0.00,0.00,45.00,0.00,45.00,0.00\n"
        << QByteArray("pay.xls:工资!B3: 待发薪金: the cell holds the error #DIV/0!\n");
    QTest::newRow("the first by name")
        << QStringList{"--sheet=Sheet1"} << 0 << kPlannedXls << QByteArray();
    QTest::newRow("a name it has not")
        << QStringList{"--sheet", "三月"} << 65 << QByteArray()
        << QByteArray("pay.xls: no sheet named \"三月\" (the sheets: \"Sheet1\", \"工资\")\n");
}

void TestPayrollXls::sheetsAreChosenByName() {
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    // The directory is handed to runPlan so that the bare name pay.xls finds the file. The
    // expected messages can then name it without the temporary path, which changes from run to
    // run.
    const PlanRun run =
        runPlan(QStringList{"-q"} + options + QStringList{"pay.xls"}, {}, directory_.path());
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, out);
    QCOMPARE(run.err, err);
}

void TestPayrollXls::aWorkbookUnderAnotherNameIsTold_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("name"); // empty: on standard input
    QTest::addColumn<QByteArray>("err");

    // The common end of several messages; each row puts the name it gives the file, or <stdin>, in
    // front.
    const QByteArray xls = ": an Excel 97–2003 workbook (.xls): name it with the ending .xls, or "
                           "save it as .xlsx\n";
    const QByteArray ods = ": an OpenDocument spreadsheet (.ods), which cannot be read: save it "
                           "as .xlsx or CSV\n";
    QTest::newRow("an .xls named .csv") << "pay.xls"
                                        << "pay-xls.csv"
                                        << "pay-xls.csv" + xls;
    QTest::newRow("an .xls on standard input") << "pay.xls" << QString() << "<stdin>" + xls;
    QTest::newRow("an .xls named .xlsx") << "pay.xls"
                                         << "pay-xls.xlsx"
                                         << "pay-xls.xlsx" + xls;
    QTest::newRow("an .ods named .csv") << "pay.ods"
                                        << "pay-ods.csv"
                                        << "pay-ods.csv" + ods;
    QTest::newRow("an .ods named .xlsx") << "pay.ods"
                                         << "pay-ods.xlsx"
                                         << "pay-ods.xlsx" + ods;
    // The ending .xls is no help to an .ods: the message goes by what the file holds. The row
    // after it has the right ending and is refused for its encryption.
    QTest::newRow("an .ods named .xls") << "pay.ods"
                                        << "pay-ods.xls"
                                        << "pay-ods.xls" + ods;
    QTest::newRow("an .xls with a password")
        << "pay-password.xls"
        << "pay-password.xls"
        << QByteArray("pay-password.xls: an encrypted workbook, which cannot be read (save it "
                      "without a password)\n");
}

void TestPayrollXls::aWorkbookUnderAnotherNameIsTold() {
    QFETCH(QString, fixture);
    QFETCH(QString, name);
    QFETCH(QByteArray, err);
    // The fetched variable hides the function of the same name, so the call needs the leading
    // colons.
    const QByteArray bytes = ::fixture(fixture);
    if (!name.isEmpty())
        writeFile(path(name), bytes);
    // An empty name means no argument at all and the workbook's bytes as standard input. Otherwise
    // the file has just been written under that name, and the input stays empty.
    const PlanRun run = runPlan(name.isEmpty() ? QStringList() : QStringList{name},
                                name.isEmpty() ? bytes : QByteArray(), directory_.path());
    QCOMPARE(run.status, 65);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, err);
}

void TestPayrollXls::optionsThatDoNotFitAreRefused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("err");
    QTest::newRow("-o an .xls") << QStringList{"-o", "out.xls", "pay.csv"}
                                << QByteArray("tovanic-plan: an .xls workbook cannot be written "
                                              "(out.xls): write an .xlsx workbook or CSV (see "
                                              "tovanic-plan --help)\n");
    // Upper case, so that the refusal cannot depend on how the ending is written.
    QTest::newRow("-o an .XLS") << QStringList{"-o", "OUT.XLS", "pay.xls"}
                                << QByteArray("tovanic-plan: an .xls workbook cannot be written "
                                              "(OUT.XLS): write an .xlsx workbook or CSV (see "
                                              "tovanic-plan --help)\n");
    QTest::newRow("--encoding for an .xls")
        << QStringList{"--encoding", "GBK", "pay.xls"}
        << QByteArray("tovanic-plan: --encoding is for text input, not for the workbook pay.xls "
                      "(see tovanic-plan --help)\n");
    QTest::newRow("-d for an .xls")
        << QStringList{"-d", ";", "pay.xls"}
        << QByteArray("tovanic-plan: --delimiter is for text input, not for the workbook pay.xls "
                      "(see tovanic-plan --help)\n");
    QTest::newRow("--sheet for a text")
        << QStringList{"--sheet", "Sheet1", "pay.csv"}
        << QByteArray("tovanic-plan: --sheet reads a sheet of a workbook, a FILE whose name ends "
                      "in .xlsx or .xls (see tovanic-plan --help)\n");
}

void TestPayrollXls::optionsThatDoNotFitAreRefused() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, err);
    const PlanRun run = runPlan(arguments, {}, directory_.path());
    // A command line that is refused gives 2, unlike the 65 of a fault in the data.
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, err);
    // Both spellings are looked for, since they are two files where names are case-sensitive. A
    // refusal must come before the output is created.
    QVERIFY(!QFile::exists(path("out.xls")) && !QFile::exists(path("OUT.XLS")));
}

QTEST_GUILESS_MAIN(TestPayrollXls)
#include "tst_payroll_xls.moc"
