// The year so far of each person, from the client's list export, its
// calculation detail and the withholding return, joined to the pay still to
// come, and planned: whole rows worked by hand, and the bad rows that name
// their cells.
#include "client_fixtures.h"
#include "client_persons.h"
#include "core/cents_engine/schedules.h"
#include "payroll/client/person_rows.h"
#include "payroll/client/templates.h"
#include "payroll/client/year_so_far.h"
#include "payroll/input/cell_text.h"
#include "payroll/run/plan_rows.h"
#include "payroll/text/errors.h"

#include <QtTest>

using namespace tovanic::payroll;
using namespace tovanic::payroll::client;

// Reads small workbooks built in memory into a YearSoFar and checks each person's sums in cents.
// Three kinds of export lead to the same structure: the list adds up its months, while the detail
// and the return already hold totals. joinPayFile then adds the pay still to come and the months
// left, and PersonRows hands the persons on to planRows, so reading, joining and planning have to
// run in that order. Problems do not stop a step but gather as texts in year.bad, which the tests
// compare as one string.
Q_DECLARE_METATYPE(Rows)

class TestYearSoFar : public QObject {
    Q_OBJECT

  private slots:
    void listExportSummed();
    void detailByItsLastPeriod();
    void returnByItsTitlesPeriod();
    void planOfTheRestOfTheYear();
    void itemsInTheirOwnColumns();
    void badRows_data();
    void badRows();
    void payFileJoined_data();
    void payFileJoined();
    void typeKeptAsWritten();

  private:
    QTemporaryDir dir_;
};

namespace {

// Two persons in the order of the list export, 张三 in row 2 and 王五 in row 3. The defaults are the
// pay that planOfTheRestOfTheYear works out by hand.
Rows payFile(const QString &zhangPay = "60000", const QString &wangPay = "180000") {
    return {{"证件号码", "姓名", "待发薪金"}, {kZhang, "张三", zhangPay}, {kWang, "王五", wangPay}};
}

// Finds a person by number, so a test need not rely on the order of the persons. The pointer leads
// into year.persons and holds only while that vector is alive and unchanged; an unknown number
// gives nullptr, hence the QVERIFY before each use.
const PersonYear *personOf(const YearSoFar &year, const std::string &number) {
    for (const PersonYear &person : year.persons)
        if (person.idNumber == number)
            return &person;
    return nullptr;
}

// One string for all messages: comparing it with an empty one shows the unexpected texts when it
// fails, and comparing it with one message proves there is no second.
QString joined(const std::vector<std::string> &messages) {
    QStringList lines;
    for (const std::string &message : messages)
        lines << QString::fromStdString(message);
    return lines.join('\n');
}

} // namespace

void TestYearSoFar::listExportSummed() {
    OpenedTable list;
    openTable(list, dir_, "list.xlsx", listExport());
    const YearSoFar year = readYearSoFar(list.table);
    QCOMPARE(joined(year.bad), QString());
    QCOMPARE(year.persons.size(), std::size_t{2});
    QCOMPARE(year.year, 2024);
    const PersonYear &z = year.persons[0];
    QCOMPARE(QString::fromStdString(z.name), QString("张三"));
    QCOMPARE(QString::fromStdString(z.jobNumber), QString("001"));
    QCOMPARE(z.monthsWorked, 6);
    QCOMPARE(z.lastMonth, 6);
    // Amounts are whole cents: 1000000 is 10000.00, paid in each of six months.
    QCOMPARE(z.wagesPaid, 6 * 1000000);
    // 30.00 a month: 10000 less 5000 of allowance, 2000 of insurance and fund and 2000 for the
    // child leaves 1000, at 3%.
    QCOMPARE(z.withheld, 6 * 3000);
    QCOMPARE(z.special(), 200000); // the last month's 800 + 200 + 50 + 950
    QCOMPARE(z.totals[itemIndex(Item::ChildEducation)], 1200000);
    QCOMPARE(z.monthly[itemIndex(Item::ChildEducation)], 200000); // 12000 over 6 months
    QCOMPARE(z.additional(), 200000);
    QCOMPARE(z.lastRow, std::size_t{10}); // its June, the table's 11th row
    const PersonYear &w = year.persons[1];
    QCOMPARE(w.monthsWorked, 6);
    QCOMPARE(w.wagesPaid, 18000000);
    // The same figure follows from the totals: 180000 less 6 x 5000 leaves 150000, and 150000 at
    // 20% - 16920 = 13080.
    QCOMPARE(w.withheld, 1308000); // 750 + 1730 + 2500 + 2500 + 2500 + 3100
    QCOMPARE(w.special() + w.additional(), 0);
}

void TestYearSoFar::detailByItsLastPeriod() {
    Rows rows = {kDetailHeader};
    // 张三 in May and June; June's totals are taken. 60000 - 2000 tax-free,
    // 30000 of allowance for 6 months, 12000 of insurance and fund, a child
    // 12000, 900 of other deductions (150 a month); 150 withheld before June
    // and 30 in June.
    rows << QStringList{"张三",       "居民身份证", kZhang,
                        "2024-05-01", "2024-05-31", "正常工资薪金所得",
                        "10000",      "",           "50000",
                        "2000",       "25000",      "10000",
                        "10000",      "",           "",
                        "",           "",           "",
                        "",           "750",        "",
                        "",           "",           "",
                        "",           "",           "",
                        "120",        "30",         ""}
         << QStringList{"张三",       "居民身份证", kZhang,
                        "2024-06-01", "2024-06-30", "正常工资薪金所得",
                        "10000",      "",           "60000",
                        "2000",       "30000",      "12000",
                        "12000",      "",           "",
                        "",           "",           "",
                        "",           "900",        "",
                        "",           "",           "",
                        "",           "",           "",
                        "150",        "30",         ""}
         // Fees for services in June, withheld apart: not wages.
         << QStringList{"张三", "居民身份证", kZhang, "2024-06-01", "2024-06-30", "劳务报酬所得",
                        "3000", "",           "",     "",           "",           "",
                        "",     "",           "",     "",           "",           "",
                        "",     "",           "",     "",           "",           "",
                        "",     "",           "",     "",           "440",        ""}
         // 王五 hired in April: 3 months of allowance; a bonus of 5000 paid.
         << QStringList{"王五",       "居民身份证", kWang,
                        "2024-06-01", "2024-06-30", "正常工资薪金所得",
                        "30000",      "",           "90000",
                        "",           "15000",      "",
                        "",           "",           "",
                        "",           "",           "",
                        "",           "",           "",
                        "",           "",           "",
                        "",           "",           "",
                        "4980",       "3100",       ""}
         << QStringList{
                "王五", "居民身份证", kWang, "2024-05-01", "2024-05-31", "全年一次性奖金收入",
                "5000", "",           "",    "",           "",           "",
                "",     "",           "",    "",           "",           "",
                "",     "",           "",    "",           "",           "",
                "",     "",           "",    "",           "",           ""};
    // The two wage rows of 张三 each hold totals of the year. Adding them would give 110000 of
    // income, so only the later one may count.
    OpenedTable detail;
    openTable(detail, dir_, "detail.xlsx", rows);
    const YearSoFar year = readYearSoFar(detail.table);
    QCOMPARE(joined(year.bad), QString());
    const PersonYear *z = personOf(year, "11010519491231002X");
    QVERIFY(z);
    QCOMPARE(z->wagesPaid, 5800000);
    // Tax withheld before the period and tax of the period are two columns: 150 + 30 = 180.00. The
    // 440 on the fees for services stays out.
    QCOMPARE(z->withheld, 18000);
    // The detail has no count of months; it follows from the allowance, 30000 / 5000 = 6. The
    // months then divide the other totals, 12000 / 6 = 2000 of insurance and fund.
    QCOMPARE(z->monthsWorked, 6);
    QCOMPARE(z->special(), 200000);
    QCOMPARE(z->monthly[itemIndex(Item::ChildEducation)], 200000);
    QCOMPARE(z->additional(), 215000); // 2000 for the child, 150 of other deductions
    // Row 1, counted from 0, is his June wage row. The row for services after it is of June too,
    // but does not become his last row.
    QCOMPARE(z->lastRow, std::size_t{1});
    const PersonYear *w = personOf(year, "440524188001010014");
    QVERIFY(w);
    // 15000 / 5000 = 3, so someone hired in April is not taken to have worked since January.
    QCOMPARE(w->monthsWorked, 3);
    QCOMPARE(w->wagesPaid, 9000000);
    // 4980 before June and 3100 in June.
    QCOMPARE(w->withheld, 808000);
    // The bonus row is kept apart: its 5000 goes to paidBonus, and the wages above stay at 90000.
    QCOMPARE(w->paidBonus, 500000);
}

void TestYearSoFar::returnByItsTitlesPeriod() {
    // The return of June: its period in the title, 张三's totals in the
    // 累计 columns (of which 41 are numbered here), 150 withheld before and
    // 30 now.
    QStringList header = {"序号",
                          "姓名",
                          "身份证件类型",
                          "身份证件号码",
                          "纳税人识别号",
                          "是否为非居民个人",
                          "所得项目",
                          "收入",
                          "费用",
                          "免税收入",
                          "基本养老保险费",
                          "基本医疗保险费",
                          "失业保险费",
                          "住房公积金",
                          "年金",
                          "商业健康保险",
                          "税延养老保险",
                          "财产原值",
                          "允许扣除的税费",
                          "其他",
                          "累计收入额",
                          "累计减除费用",
                          "累计专项扣除",
                          "子女教育",
                          "继续教育",
                          "住房贷款利息",
                          "住房租金",
                          "赡养老人",
                          "3岁以下婴幼儿照护",
                          "累计个人养老金",
                          "累计其他扣除",
                          "减按计税比例",
                          "准予扣除的捐赠额",
                          "应纳税所得额",
                          "税率／\n预扣率",
                          "速算扣除数",
                          "应纳税额",
                          "减免税额",
                          "已缴税额",
                          "应补／\n退税额",
                          "备注"};
    // The form has a row of column numbers right under its header. It has a value in each column,
    // like a person's row, and must still not be read as one.
    QStringList numbering;
    for (int i = 1; i <= header.size(); ++i)
        numbering << QString::number(i);
    // Starts with 41 empty strings, so each column not set below reads as blank.
    QStringList person(header.size());
    person[0] = "1";
    person[1] = "张三";
    person[2] = "居民身份证";
    person[3] = kZhang;
    person[6] = "正常工资薪金所得";
    // Columns 20 to 23 are the totals of income, allowance, insurance and fund, and the child; 38
    // and 39 are the tax already withheld and the tax due now.
    person[20] = "60000";
    person[21] = "30000";
    person[22] = "12000";
    person[23] = "12000";
    person[38] = "150";
    person[39] = "30";
    // The header is only the fourth row. The table has to be found below the title lines, and the
    // second of them is the one place that tells the month.
    const Rows rows = {{"个人所得税扣缴申报表"},
                       {"税款所属期：2024年06月01日至2024年06月30日"},
                       {"扣缴义务人名称：（单位）"},
                       header,
                       numbering,
                       person,
                       {"合计", "", "", "", "", "", "", "", "", "",     "",
                        "",     "", "", "", "", "", "", "", "", "60000"}};
    OpenedTable withholdingReturn;
    openTable(withholdingReturn, dir_, "return.xlsx", rows);
    const YearSoFar year = readYearSoFar(withholdingReturn.table);
    QCOMPARE(joined(year.bad), QString());
    // One person: neither the row of numbers nor the 合计 row, which has 60000 of its own, was taken
    // for another.
    QCOMPARE(year.persons.size(), std::size_t{1});
    const PersonYear &z = year.persons[0];
    QCOMPARE(z.lastMonth, 6);
    // Again from the allowance, 30000 / 5000. The period in the title tells only that June is the
    // last month, not how many were worked.
    QCOMPARE(z.monthsWorked, 6);
    QCOMPARE(z.wagesPaid, 6000000);
    QCOMPARE(z.withheld, 18000);
    QCOMPARE(z.special(), 200000);
    QCOMPARE(z.additional(), 200000);
}

void TestYearSoFar::planOfTheRestOfTheYear() {
    OpenedTable list, pay;
    openTable(list, dir_, "list.xlsx", listExport());
    openTable(pay, dir_, "pay.xlsx", payFile(), &layouts().back());
    YearSoFar year = readYearSoFar(list.table);
    joinPayFile(year, list.table, pay.table);
    QCOMPARE(joined(year.bad), QString());
    // The pay file has no 剩余月份数 column, so the months left are those after the last month of the
    // export, July to December.
    QCOMPARE(year.persons[0].monthsLeft, 6);
    PersonRows rows(year.persons, list.table);
    PlanCollector collector;
    PlanOptions options;
    options.rules = tovanic::cents::findRules("2019");
    options.year = year.year;
    options.workers = 1;
    const PlanSummary summary = planRows(rows, "list.xlsx", collector, options);
    // No bad rows is checked before the persons are looked at, since the tests below index planned
    // directly.
    QCOMPARE(summary.badRows, 0);
    const std::vector<PlannedPerson> &planned = collector.planned();
    QCOMPARE(planned.size(), std::size_t{2});
    // 张三: the year's wages 120000 less 12 x (5000 + 2000 + 2000) leave
    // 12000 at 3%, 360; a bonus up to 12000 is taxed at 3% too, and more
    // costs more: no bonus, 10000 a month, 30 withheld each month as before.
    QCOMPARE(QString::fromStdString(planned[0].idNumber), QString("11010519491231002X"));
    QCOMPARE(planned[0].wage, 1000000);
    QCOMPARE(planned[0].bonus, 0);
    // Index 0 is January. The months already paid hold no value at all, which differs from a
    // planned withholding of 0.
    for (int month = 0; month < 6; ++month)
        QVERIFY(!planned[0].withholding[static_cast<std::size_t>(month)]);
    for (int month = 6; month < 12; ++month)
        QCOMPARE(*planned[0].withholding[static_cast<std::size_t>(month)], 3000);
    // 王五: 360000 less 60000 leaves 300000. A bonus of 144000 is taxed at
    // 10% - 210 = 14190 and leaves 156000 at 20% - 16920 = 14280: 28470, the
    // least (below 144000 the bonus saves 20% and costs 10%; a cent above, it
    // jumps to 20%). The wage is (180000 - 144000) / 6 = 6000; each month
    // adds 6000 - 5000 = 1000 at 20%: 200 withheld a month, 13080 + 1200 =
    // 14280.
    QCOMPARE(planned[1].wage, 600000);
    QCOMPARE(planned[1].bonus, 14400000);
    for (int month = 6; month < 12; ++month)
        QCOMPARE(*planned[1].withholding[static_cast<std::size_t>(month)], 20000);
}

// Each item is an input of its own, capped by the plan as any payroll's:
// the rows a plan reads, and a deduction above its cap counted.
void TestYearSoFar::itemsInTheirOwnColumns() {
    // A single month, January: the totals are divided by 1, so each amount set here is also the
    // monthly one, and 11 months are left.
    QStringList rich = zhang(1);
    rich[12] = "3000"; // 3000 a month for children
    rich[13] = "500";  // continuing education, above its 400 a month
    rich[16] = "3000"; // elderly care
    rich[19] = "100";  // an annuity
    OpenedTable list, pay;
    openTable(list, dir_, "list.xlsx", Rows{kListHeader, rich});
    openTable(pay, dir_, "pay.xlsx", Rows{{"证件号码", "待发薪金"}, {kZhang, "110000"}},
              &layouts().back());
    YearSoFar year = readYearSoFar(list.table);
    joinPayFile(year, list.table, pay.table);
    QCOMPARE(joined(year.bad), QString());
    PersonRows rows(year.persons, list.table);
    SourceRows read;
    // Reads on until the source has nothing more; what was read then stays in read, the header as
    // row 0 and the one person as row 1.
    while (rows.read(read, 10, 1 << 20)) {
    }
    QCOMPARE(read.size(), std::size_t{2});
    // Pairs each header cell with the person's cell in the same position, so the checks below name
    // a column and do not depend on the order of the columns.
    std::map<QString, QString> cells;
    for (std::size_t c = 0; c < read.cellsOf(0).size(); ++c)
        cells[QString::fromStdString(cellText(read.cell(read.cellsOf(0)[c])))] =
            QString::fromStdString(cellText(read.cell(read.cellsOf(1)[c])));
    QCOMPARE(cells["待发薪金"], QString("110000.00"));
    QCOMPARE(cells["剩余月份数"], QString("11"));
    QCOMPARE(cells["已任职月份数"], QString("1"));
    QCOMPARE(cells["每月专项扣除"], QString("2000.00"));
    QCOMPARE(cells["子女教育"], QString("3000.00"));
    // The 500 is passed on uncut although the cap is 400. Capping is left to the plan, which
    // counts the case further down.
    QCOMPARE(cells["继续教育"], QString("500.00"));
    QCOMPARE(cells["赡养老人"], QString("3000.00"));
    QCOMPARE(cells["企业(职业)年金"], QString("100.00"));
    QCOMPARE(cells["住房租金"], QString("0.00"));
    // The items have columns of their own, so the column for their sum must not be there beside
    // them.
    QVERIFY(!cells.count("每月专项附加扣除"));
    // The first PersonRows has been read to its end, so the plan gets a fresh one over the same
    // persons.
    PersonRows again(year.persons, list.table);
    PlanCollector collector;
    PlanOptions options;
    options.rules = tovanic::cents::findRules("2019");
    options.year = year.year;
    options.workers = 1;
    const PlanSummary summary = planRows(again, "list.xlsx", collector, options);
    QCOMPARE(summary.badRows, 0);
    // Only the 500 for continuing education is above its cap. The row is still planned: an amount
    // over the cap is counted, not refused.
    QCOMPARE(summary.overCap, 1);
}

void TestYearSoFar::badRows_data() {
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("message");
    // Takes the row by value and returns the changed copy, so each case starts from a good row and
    // differs from it in one cell.
    const auto withCell = [](QStringList row, int column, const QString &value) {
        row[column] = value;
        return row;
    };
    // The leading apostrophe makes the cell a text and is not part of the number. For the first
    // case the weighted sum of the 17 digits is 167, and 167 mod 11 = 2 stands for X, not 1. The
    // 30 February number has a check digit that does not fit either (155 mod 11 = 1 calls for 0),
    // yet its date is what is told: the date is tested ahead of the check digit.
    const struct {
        const char *name, *number, *what;
    } kNumbers[] = {
        {"wrong check digit", "'110105194912310021",
         "证件号码 \"110105194912310021\" has the check digit 1, where its first 17 digits give X "
         "(GB 11643)"},
        {"bad date", "'110105194902300021",
         "证件号码 \"110105194902300021\" holds no date of birth (19490230 is no day of the "
         "calendar)"},
        {"17 digits", "'11010519491231002",
         "证件号码 \"11010519491231002\" has 17 characters (a 居民身份证 number has 18: 17 digits "
         "and a check digit)"},
        {"letters", "'1101051949123100AX",
         "证件号码 \"1101051949123100AX\" has a character that is no digit in its first 17 (a "
         "居民身份证 number has 17 digits and a check digit)"},
        {"missing", "",
         "证件号码 \"\" is empty (the client refuses a row without its full 证件号码)"},
    };
    // The changed row comes second after the header, so each message names row 3, and column 3
    // counted from 0 is D.
    for (const auto &bad : kNumbers)
        QTest::newRow(bad.name) << Rows{kListHeader, zhang(1), withCell(zhang(2), 3, bad.number)}
                                << QString("list.xlsx:Sheet1!D3: ") + bad.what;
    // The number as a spreadsheet shows it, to 15 significant digits.
    QTest::newRow("a number of 18 digits")
        << Rows{kListHeader, withCell(zhang(1), 3, "110105194912310020")}
        << "list.xlsx:Sheet1!D2: 证件号码 \"110105194912310000\" is a number, not a text: a "
           "居民身份证 number of 18 digits does not survive as a number (write the cell as text)";
    QTest::newRow("no type") << Rows{kListHeader, withCell(zhang(1), 2, "")}
                             << "list.xlsx:Sheet1!C2: 证件类型 \"\" is empty (the client refuses "
                                "a row without its 证件类型)";
    // The rows stand in sheet rows 2, 3 and 4, so the second February is E4 and the first is 3:3.
    QTest::newRow("a month twice")
        << Rows{kListHeader, zhang(1), zhang(2), zhang(2)}
        << "list.xlsx:Sheet1!E4: 2024-02 of \"张三\" a second time (first at Sheet1!3:3; a person "
           "twice)";
    // A gap is told at the row after it: April in row 4 follows February in row 3, and March is
    // missing.
    QTest::newRow("months that skip")
        << Rows{kListHeader, zhang(1), zhang(2), zhang(4)}
        << "list.xlsx:Sheet1!E4: the months of \"张三\" do not follow on: 2024-04 after 2024-02 "
           "(Sheet1!3:3; a month is missing)";
    // The number is the same and only the name differs by a character. This is refused and not
    // merged, since the sums of two people would otherwise run together.
    QTest::newRow("two persons with one number")
        << Rows{kListHeader, zhang(1), withCell(zhang(2), 1, "张山")}
        << "list.xlsx:Sheet1!D3: 证件号码 11010519491231002X is also that of \"张三\" (居民身份证, "
           "at Sheet1!2:2; two persons with one number)";
    // Column 28 counted from 0 is AC, after the 26 letters from A to Z.
    QTest::newRow("no amount")
        << Rows{kListHeader, withCell(zhang(1), 28, "三十")}
        << "list.xlsx:Sheet1!AC2: 已缴税额 \"三十\" is not an amount (plain digits and at "
           "most two decimals)";
    QTest::newRow("no month") << Rows{kListHeader, withCell(zhang(1), 4, "六月")}
                              << "list.xlsx:Sheet1!E2: 所得期间起 \"六月\" is no month (a date, or "
                                 "2024-06-01)";
}

void TestYearSoFar::badRows() {
    QFETCH(Rows, rows);
    QFETCH(QString, message);
    OpenedTable list;
    openTable(list, dir_, "list.xlsx", rows);
    const YearSoFar year = readYearSoFar(list.table);
    // Besides the wording this checks that one fault gives one message, with no others following
    // from it.
    QCOMPARE(joined(year.bad), message);
}

void TestYearSoFar::payFileJoined_data() {
    QTest::addColumn<Rows>("pay");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("zhangMonths");
    QTest::newRow("both") << payFile() << QString() << 6;
    // A number in 剩余月份数 replaces the months of the calendar, here 5 instead of 6. The blank cell
    // of 王五 is no error.
    QTest::newRow("months given") << Rows{{"证件号码", "待发薪金", "剩余月份数"},
                                          {kZhang, "60000", "5"},
                                          {kWang, "1", ""}}
                                  << QString() << 5;
    // The person is known from the export, so the message points there, at the number in his last
    // row. He was never joined, and his months left stay 0.
    QTest::newRow("one missing")
        << Rows{{"证件号码", "待发薪金"}, {kWang, "180000"}}
        << "list.xlsx:Sheet1!D12: 11010519491231002X of \"张三\" is not in the pay file pay.xlsx"
        << 0;
    // The reverse case points at the pay file. The other two rows are still joined, so 张三 has his
    // 6 months.
    QTest::newRow("one more") << Rows{{"证件号码", "待发薪金"},
                                      {kZhang, "1"},
                                      {kWang, "1"},
                                      {"'E1234567", "1"}}
                              << "pay.xlsx:Sheet1!A4: E1234567 is not in list.xlsx" << 6;
    // The repeated number is told at its second row, with the first row named beside it.
    QTest::newRow("twice")
        << Rows{{"证件号码", "待发薪金"}, {kZhang, "1"}, {kWang, "1"}, {kZhang, "2"}}
        << "pay.xlsx:Sheet1!A4: 11010519491231002X a second time (first at Sheet1!2:2; a "
           "person twice)"
        << 6;
    // The export ends in June, so at most 6 months can follow. The 7 is told as wrong but still
    // stands in monthsLeft.
    QTest::newRow("more months than the year has left")
        << Rows{{"证件号码", "待发薪金", "剩余月份数"}, {kZhang, "60000", "7"}, {kWang, "1", ""}}
        << "pay.xlsx:Sheet1!C2: 剩余月份数 7 of \"张三\" is more than the 6 months after 2024-06"
        << 7;
    // Pay of 0 would be accepted, a negative one is not. The months left of 张三 stay 0, as for a
    // person without a pay row.
    QTest::newRow("no pay")
        << Rows{{"证件号码", "待发薪金"}, {kZhang, "-1"}, {kWang, "1"}}
        << "pay.xlsx:Sheet1!B2: 待发薪金 \"-1\" is negative (amounts are 0 or more)" << 0;
}

void TestYearSoFar::payFileJoined() {
    QFETCH(Rows, pay);
    QFETCH(QString, message);
    QFETCH(int, zhangMonths);
    OpenedTable list, payTable;
    openTable(list, dir_, "list.xlsx", listExport());
    openTable(payTable, dir_, "pay.xlsx", pay, &layouts().back());
    // Not const, as joinPayFile writes the pay, the months left and its messages into the same
    // structure.
    YearSoFar year = readYearSoFar(list.table);
    joinPayFile(year, list.table, payTable.table);
    QCOMPARE(joined(year.bad), message);
    QCOMPARE(year.persons[0].monthsLeft, zhangMonths);
}

// A type with full-width brackets is the client's type, and is written back
// as the client wrote it.
void TestYearSoFar::typeKeptAsWritten() {
    // Column 2 is the type and column 3 the number. Nine digits pass here because the rule of 18
    // characters belongs to 居民身份证 alone.
    QStringList permit = zhang(1);
    permit[2] = "外国人工作许可证（B类）";
    permit[3] = "'900000123";
    OpenedTable list;
    openTable(list, dir_, "list.xlsx", Rows{kListHeader, permit});
    const YearSoFar year = readYearSoFar(list.table);
    QCOMPARE(joined(year.bad), QString());
    // Two forms are kept: idType with plain brackets, so that both spellings compare as equal, and
    // idTypeText exactly as the cell had it.
    QCOMPARE(QString::fromStdString(year.persons[0].idType), QString("外国人工作许可证(B类)"));
    QCOMPARE(QString::fromStdString(year.persons[0].idTypeText),
             QString("外国人工作许可证（B类）"));
}

QTEST_APPLESS_MAIN(TestYearSoFar)
#include "tst_year_so_far.moc"
