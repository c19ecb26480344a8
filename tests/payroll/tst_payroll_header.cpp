// The header is the first of the first rows that names the pay and the
// months, whatever titles, notes and blank lines stand above it, and however
// its names are padded with blanks or characters that show as nothing;
// --header-row names it; a header not found is told with the rows looked at
// and the name nearest to the one missing.
#include "plan_program.h"

#include <QtTest>

// Runs tovanic-plan through runPlan on inputs whose header stands first, lower down, padded,
// misspelt or out of reach. The cases with a header found compare messages, output and a status of
// 0, most of them with the output that planned() builds for one row of 100000 over 12 months. The
// other cases compare only the message and derive the expected status from how it begins.
class TestPayrollHeader : public QObject {
    Q_OBJECT

  private slots:
    void headerFound_data();
    void headerFound();
    void headerNotFound_data();
    void headerNotFound();
};

namespace {

// 100000 over 12 months, nothing paid before (张三 of the README).
constexpr char kPlanColumns[] =
    "月薪,多一分月数,多一分月税,月税,一次性奖金,奖金税,总税,已扣税,全按月薪总税,节税";
constexpr char kPlanOf100000[] =
    "6833.33,4,228.33,228.33,18000.00,540.00,3279.96,0.00,4940.04,1660.08";
// There is no newline at the end, so that a case can add the count of skipped rows or just end the
// line.
constexpr char kSummary[] = "tovanic-plan: 1 row planned; sum of 总税 3279.96, sum of 节税 1660.08";

QByteArray planned(const QByteArray &header, const QByteArray &row) {
    return header + "," + kPlanColumns + "\n" + row + "," + kPlanOf100000 + "\n";
}

} // namespace

void TestPayrollHeader::headerFound_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    const QByteArray header = "姓名,待发薪金,剩余月份数";
    // The blank line is not counted as skipped: of the two lines above the header only the title
    // is. Neither reaches the output.
    QTest::newRow("a title and a blank line above it")
        << QStringList() << "2026年12月工资表\n\n" + header + "\n甲,100000,12\n"
        << planned(header, "甲,100000,12")
        << kSummary + QByteArray("; 1 row above the header skipped\n");
    QTest::newRow("a title and a note, their fields fewer")
        << QStringList() << "工资表,,\n制表：财务部\n" + header + "\n甲,100000,12\n"
        << planned(header, "甲,100000,12")
        << kSummary + QByteArray("; 2 rows above the header skipped\n");
    // The number given does count the blank line: title 1, blank 2, header 3.
    QTest::newRow("the header row given")
        << QStringList{"--header-row", "3"} << "2026年12月工资表\n\n" + header + "\n甲,100000,12\n"
        << planned(header, "甲,100000,12")
        << kSummary + QByteArray("; 1 row above the header skipped\n");
    // The title has no separator, so the semicolon has to come from a later row, and the added
    // columns follow it. The amounts have no commas of their own, so the replacement touches
    // separators only.
    QTest::newRow("a header of semicolons under a title")
        << QStringList() << QByteArray("工资表\n姓名;待发薪金;剩余月份数\n甲;100000;12\n")
        << QByteArray("姓名;待发薪金;剩余月份数;") + QByteArray(kPlanColumns).replace(',', ';') +
               "\n甲;100000;12;" + QByteArray(kPlanOf100000).replace(',', ';') + "\n"
        << kSummary + QByteArray("; 1 row above the header skipped\n");
    // U+3000 and a byte-order mark show as nothing; the name is written back
    // as it was (and the output starts with a mark, as the input did).
    QTest::newRow("an ideographic space after a name")
        << QStringList() << QByteArray("姓名,待发薪金,剩余月份数\xE3\x80\x80\n甲,100000,12\n")
        << planned("姓名,待发薪金,剩余月份数\xE3\x80\x80", "甲,100000,12")
        << kSummary + QByteArray("\n");
    QTest::newRow("a second byte-order mark before a name")
        << QStringList() << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF待发薪金,剩余月份数\n100000,12\n")
        << "\xEF\xBB\xBF" + planned("\xEF\xBB\xBF待发薪金,剩余月份数", "100000,12")
        << kSummary + QByteArray("\n");
}

void TestPayrollHeader::headerFound() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const PlanRun run = runPlan(arguments, input);
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, out);
    QCOMPARE(run.status, 0);
}

void TestPayrollHeader::headerNotFound_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("err");

    // Twenty notes put the header on row 21, one past the rows that are searched.
    QByteArray notes;
    for (int i = 1; i <= 20; ++i)
        notes += "说明 " + QByteArray::number(i) + "\n";
    QTest::newRow("below the first 20 rows")
        << QStringList() << notes + "待发薪金,剩余月份数\n100000,12\n"
        << QByteArray("<stdin>:1: no column 待发薪金 (or pay) in the header (rows 1 to 20 looked "
                      "at)\n");
    // An empty err stands for success in this table; -q keeps the summary off stderr.
    QTest::newRow("the same, found with --header-row")
        << QStringList{"-q", "--header-row", "21"} << notes + "待发薪金,剩余月份数\n100000,12\n"
        << QByteArray();
    // Blanks are ignored around a name but not within it. The input has just two rows, so the
    // search ends at row 2.
    QTest::newRow("a name with a blank inside, shown as the nearest")
        << QStringList() << QByteArray("姓名,待发 薪金,剩余月份数\n甲,100000,12\n")
        << QByteArray("<stdin>:1: no column 待发薪金 (or pay) in the header (rows 1 to 2 looked "
                      "at; the nearest name is \"待发 薪金\", at line 1, field 2)\n");
    QTest::newRow("the months misspelt, in English")
        << QStringList() << QByteArray("pay,monhts\n100000,12\n")
        << QByteArray("<stdin>:1: no column 剩余月份数 (or months) in the header (rows 1 to 2 "
                      "looked at; the nearest name is \"monhts\", at line 1, field 2)\n");
    // Only the given row is tried: the good names on row 1 do not help, and the message has no
    // range of rows and no nearest name.
    QTest::newRow("the row given names no pay")
        << QStringList{"--header-row", "2"} << QByteArray("待发薪金,剩余月份数\n姓名,备注\n1,2\n")
        << QByteArray("<stdin>:2: no column 待发薪金 (or pay) in the header\n");
    // An empty row that was asked for is an error; the search does not go on to the good header on
    // row 3.
    QTest::newRow("the row given is empty")
        << QStringList{"--header-row", "2"} << QByteArray("标题\n\n待发薪金,剩余月份数\n1,2\n")
        << QByteArray("<stdin>:2: the header row 2 is empty\n");
    QTest::newRow("the row given is past the end")
        << QStringList{"--header-row", "9"} << QByteArray("待发薪金,剩余月份数\n100000,12\n")
        << QByteArray("<stdin>:9: no header row 9 (the input ends first)\n");
    // Lines are counted from the top of the input, not from the header: title 1, header 2, bad
    // cell 3.
    QTest::newRow("a bad cell keeps its line below a title")
        << QStringList() << QByteArray("工资表\n待发薪金,剩余月份数\n12x,12\n")
        << QByteArray("<stdin>:3: 待发薪金: \"12x\" is not an amount (plain digits and at most "
                      "two decimals)\n");
    QTest::newRow("no row number")
        << QStringList{"--header-row", "0"} << QByteArray("待发薪金,剩余月份数\n1,1\n")
        << QByteArray("tovanic-plan: the header row \"0\" is no row number (1 to 1048576) (see "
                      "tovanic-plan --help)\n");
}

void TestPayrollHeader::headerNotFound() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, err);
    const PlanRun run = runPlan(arguments, input);
    QCOMPARE(run.err, err);
    // The start of the message decides the status: an empty one means 0, one that begins with the
    // program's name is a bad argument and means 2, as for --header-row 0, and one that begins
    // with "<stdin>" is bad input and means 65.
    QCOMPARE(run.status, err.isEmpty() ? 0 : err.startsWith("tovanic-plan:") ? 2 : 65);
}

QTEST_APPLESS_MAIN(TestPayrollHeader)
#include "tst_payroll_header.moc"
