// tovanic-plan on the withholding client's files: the options that go
// together and those that do not, a template written and read back, and a
// bad export told by its cell.
#include "client_fixtures.h"
#include "client_persons.h"
#include "plan_program.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Runs tovanic-plan through runPlan and holds its exit status, its error text and the workbook it
// writes to exact values. initTestCase puts list.xlsx and pay.csv into dir_ once, and the tests
// after it name them by relative paths, since each run is given dir_ as its directory. Options
// that do not go together end with status 2, a bad export with status 65, and a written template
// with 0 and a line of counts. The template is then read back cell by cell, so its content is
// checked apart from what the program says of it.
class TestClientProgram : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void usageErrors_data();
    void usageErrors();
    void bonusTemplateOfTheExport();
    void badExportTold_data();
    void badExportTold();

  private:
    QTemporaryDir dir_;
};

namespace {

void writeText(const QString &path, const QByteArray &text) {
    QFile file(path);
    // write returns the bytes it took, so a short write counts as a failure too. qFatal ends the
    // whole test program: no test goes on with half a pay file.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

void TestClientProgram::initTestCase() {
    QVERIFY(dir_.isValid());
    writeWorkbook(dir_.filePath("list.xlsx"), listExport());
    writeText(dir_.filePath("pay.csv"), "证件号码,待发薪金\n"
                                        "11010519491231002X,60000\n"
                                        "440524188001010014,180000\n");
}

void TestClientProgram::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString see = " (see tovanic-plan --help)\n";
    // Both files exist and the options are well formed, which leaves the missing --rules 2019 as
    // the one thing to complain of.
    QTest::newRow("not 2019") << QStringList{"list.xlsx", "--pay-file", "pay.csv"}
                              << "tovanic-plan: --pay-file plans under the rules of 2019 (--rules "
                                 "2019)" +
                                     see;
    QTest::newRow("a template without the pay")
        << QStringList{"--rules", "2019", "list.xlsx", "--template", "wages", "-o", "w.xlsx"}
        << "tovanic-plan: --template plans from the client's export and a --pay-file" + see;
    QTest::newRow("a template as text")
        << QStringList{"--rules",    "2019",  "list.xlsx", "--pay-file", "pay.csv",
                       "--template", "bonus", "-o",        "b.csv"}
        << "tovanic-plan: --template writes a workbook: -o OUT, a name ending in .xlsx" + see;
    // No rules, export or pay file is given here, and the message is still about the name: an
    // unknown template is told ahead of the missing files.
    QTest::newRow("no such template")
        << QStringList{"--template", "salary"}
        << "tovanic-plan: unknown template \"salary\" (wages, bonus)" + see;
    QTest::newRow("no such layout")
        << QStringList{"--template-layout", "25"}
        << "tovanic-plan: no wage template of \"25\" columns (22, 24, 28, 29, 30)" + see;
    QTest::newRow("a layout of the bonus")
        << QStringList{"--rules", "2019",       "list.xlsx", "--pay-file",
                       "pay.csv", "--template", "bonus",     "--template-layout",
                       "24",      "-o",         "b.xlsx"}
        << "tovanic-plan: --template-layout names a layout of --template wages" + see;
    QTest::newRow("both at once")
        << QStringList{"--rules",   "2019",       "list.xlsx", "--pay-file",
                       "pay.csv",   "--template", "wages",     "--withheld-file",
                       "list.xlsx", "-o",         "w.xlsx"}
        << "tovanic-plan: --template and --withheld-file write two things: one at a time" + see;
    QTest::newRow("the header row")
        << QStringList{"--rules", "2019", "list.xlsx", "--pay-file", "pay.csv", "--header-row", "2"}
        << "tovanic-plan: --header-row: the client's files are found by the names of their "
           "columns" +
               see;
}

void TestClientProgram::usageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const PlanRun run = runPlan(arguments, {}, dir_.path());
    QCOMPARE(run.status, 2);
    // The whole text is compared, so a second message after the expected one fails the row as
    // well.
    QCOMPARE(QString::fromUtf8(run.err), message);
}

void TestClientProgram::bonusTemplateOfTheExport() {
    const PlanRun run = runPlan({"--rules", "2019", "list.xlsx", "--pay-file", "pay.csv",
                                 "--template", "bonus", "-o", "bonus.xlsx"},
                                {}, dir_.path());
    QCOMPARE(QString::fromUtf8(run.err),
             QString("tovanic-plan: 1 row of 2 persons written to the bonus template, "
                     "bonus.xlsx\n"));
    QCOMPARE(run.status, 0);
    // 王五's bonus of 144000, as tst_year_so_far works it out; 张三 has none.
    const SheetBack sheet = readSheetBack(dir_.filePath("bonus.xlsx"));
    QCOMPARE(sheet.name, QString("全年一次性奖金收入"));
    // Rows count from 1 and cells from 0: the header is row 1, 王五 is row 2, and at(4) is column E.
    QCOMPARE(sheet.rows.size(), std::size_t{2});
    QCOMPARE(sheet.rows.at(1).at(4), QString("*全年一次性奖金额"));
    QCOMPARE(sheet.rows.at(2).at(1), QString("王五"));
    QCOMPARE(sheet.rows.at(2).at(3), QString("440524188001010014"));
    QCOMPARE(sheet.rows.at(2).at(4), QString("144000"));
}

void TestClientProgram::badExportTold_data() {
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("message");
    // The export is a header and 2 x 6 months, 13 rows in all. The June added here for 张三
    // therefore lands in row 14, while his first June stands in row 12, which gives the E14 and
    // the 12:12 of the message.
    Rows twice = listExport();
    twice << zhang(6);
    QTest::newRow("a month twice")
        << twice
        << "bad.xlsx:Sheet1!E14: 2024-06 of \"张三\" a second time (first at Sheet1!12:12; a "
           "person twice)\n";
    // A header alone, and only its first five names, is enough for the sheet to be known as the
    // 22-column template; no data row is needed for the refusal.
    QTest::newRow("a template")
        << Rows{{"工号", "*姓名", "*证件类型", "*证件号码", "本期收入"}}
        << "bad.xlsx:Sheet1!1:1: the wage template (22 columns), which holds one month, not the "
           "year so far: plan from the client's list export of wages, its tax calculation "
           "detail or the withholding return\n";
}

void TestClientProgram::badExportTold() {
    QFETCH(Rows, rows);
    QFETCH(QString, message);
    writeWorkbook(dir_.filePath("bad.xlsx"), rows);
    const PlanRun run =
        runPlan({"--rules", "2019", "bad.xlsx", "--pay-file", "pay.csv"}, {}, dir_.path());
    QCOMPARE(run.status, 65);
    QCOMPARE(QString::fromUtf8(run.err), message);
    // With a bad export nothing goes to standard output, so a caller that pipes the plan on gets
    // no partial one.
    QVERIFY(run.out.isEmpty());
}

QTEST_APPLESS_MAIN(TestClientProgram)
#include "tst_client_program.moc"
