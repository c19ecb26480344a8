// The templates the client imports, written from a plan and read back on
// their own (libzip and expat), and a month the client withheld compared
// with the plan.
#include "client_fixtures.h"
#include "client_persons.h"
#include "core/cents_engine/schedules.h"
#include "payroll/client/person_rows.h"
#include "payroll/client/templates.h"
#include "payroll/client/year_so_far.h"
#include "payroll/run/plan_rows.h"
#include "payroll/text/errors.h"

#include <QtTest>

using namespace tovanic::payroll;
using namespace tovanic::payroll::client;

// Takes two persons from the list export through readYearSoFar, joinPayFile and planRows, and
// checks what comes out at the far end: template sheets, and tax withheld set against tax planned.
// Each test fills its own Planned with plan() first, because written() and reconcile take the
// persons, the list table or the planned amounts from it. A test may alter the persons between
// planning and writing to provoke a refusal. Amounts are cents in the structures and yuan in the
// sheets.
class TestClientTemplates : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void wageTemplateWritten_data();
    void wageTemplateWritten();
    void olderLayoutWithoutAnItem();
    void bonusTemplateWritten();
    void reconciled();

  private:
    // The plan of the list export of client_persons.h.
    struct Planned {
        // The tables stay beside the results because the template writer is handed the list table
        // again along with the persons, long after the reading is done.
        OpenedTable list, pay;
        YearSoFar year;
        std::vector<PlannedPerson> planned;
    };
    void plan(Planned &planned);
    SheetBack written(const Planned &planned, TemplateKind kind, const Layout &layout,
                      TemplateResult &result);

    QTemporaryDir dir_;
};

namespace {

// The header of the wage template's 22-column first, as the client wrote it.
const QStringList kWages22 = {"工号",
                              "*姓名",
                              "*证件类型",
                              "*证件号码",
                              "本期收入",
                              "本期免税收入",
                              "基本养老保险费",
                              "基本医疗保险费",
                              "失业保险费",
                              "住房公积金",
                              "累计子女教育",
                              "累计继续教育",
                              "累计住房贷款利息",
                              "累计住房租金",
                              "累计赡养老人",
                              "企业(职业)年金",
                              "商业健康保险",
                              "税延养老保险",
                              "其他",
                              "准予扣除的捐赠额",
                              "减免税额",
                              "备注"};

// A missing row or cell comes back as an empty string, so the result has as many entries as
// columns asked for. A row that was never written thus looks like a blank one, which is why the
// tests also compare sheet.rows.size().
QStringList rowOf(const SheetBack &sheet, int row, qsizetype columns) {
    QStringList cells;
    const auto found = sheet.rows.find(row);
    for (int c = 0; c < columns; ++c)
        cells << (found != sheet.rows.end() && found->second.count(c) ? found->second.at(c)
                                                                      : QString());
    return cells;
}

} // namespace

// QtTest calls init before each test function and each of its data rows, so a directory that could
// not be made fails them all at the start.
void TestClientTemplates::init() {
    QVERIFY(dir_.isValid());
}

// Fills a structure of the caller instead of returning one: on failure QVERIFY and QCOMPARE leave
// the function with a bare return, which needs a void function.
void TestClientTemplates::plan(Planned &planned) {
    openTable(planned.list, dir_, "list.xlsx", listExport());
    openTable(planned.pay, dir_, "pay.xlsx",
              Rows{{"证件号码", "待发薪金"}, {kZhang, "60000"}, {kWang, "180000"}},
              &layouts().back());
    planned.year = readYearSoFar(planned.list.table);
    // Joining comes after reading, as it looks up persons already in planned.year. Complaints of
    // both steps gather in planned.year.bad, so one check after the second covers the two.
    joinPayFile(planned.year, planned.list.table, planned.pay.table);
    QVERIFY(planned.year.bad.empty());
    PersonRows rows(planned.year.persons, planned.list.table);
    PlanCollector collector;
    PlanOptions options;
    options.rules = tovanic::cents::findRules("2019");
    options.year = planned.year.year;
    options.workers = 1;
    QCOMPARE(planRows(rows, "list.xlsx", collector, options).badRows, 0);
    // The collector ends with this function, so the planned persons have to be kept in the
    // caller's structure.
    planned.planned = collector.planned();
}

// Returns the sheet as read back, and the writer's own account through result. It returns a value,
// so it cannot use QVERIFY and stops with qFatal when the file cannot be made.
SheetBack TestClientTemplates::written(const Planned &planned, TemplateKind kind,
                                       const Layout &layout, TemplateResult &result) {
    const QString path = dir_.filePath("template.xlsx");
    QFile file(path);
    // Every call uses the same path. Truncate empties the file first, so no bytes of a longer
    // template written earlier stay behind the new one.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        qFatal("cannot make %s", qPrintable(path));
    result = writeTemplate(file.handle(), kind, layout, planned.year.persons, planned.list.table,
                           planned.planned);
    // The writer worked on the bare descriptor; the file is closed before readSheetBack opens it
    // again by its path.
    file.close();
    return readSheetBack(path);
}

void TestClientTemplates::wageTemplateWritten_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("zhang");
    QTest::addColumn<QStringList>("wang");
    // July: 10000 and 6000 of wages; 张三's insurances and fund as in June,
    // his child's 12000 to June and 2000 more; every other deduction 0.
    QStringList zhang30 = {"001",   "张三", "居民身份证", "11010519491231002X",
                           "10000", "",     "800",        "200",
                           "50",    "950",  "14000",      "0",
                           "0",     "0",    "0",          "0",
                           "0",     "0",    "0",          "0",
                           "",      "",     "",           "",
                           "",      "0",    "0",          "",
                           "",      ""};
    // The 6000 is what the planned bonus leaves for six months: (180000 - 144000) / 6. 王五 has no
    // deductions, so his item columns hold 0, not blanks.
    QStringList wang30 = {"002",  "王五", "居民身份证", "440524188001010014",
                          "6000", "",     "0",          "0",
                          "0",    "0",    "0",          "0",
                          "0",    "0",    "0",          "0",
                          "0",    "0",    "0",          "0",
                          "",     "",     "",           "",
                          "",     "0",    "0",          "",
                          "",     ""};
    QTest::newRow("30 columns") << 30 << kWages30 << zhang30 << wang30;
    // The first 20 cells hold the same values as in the 30 columns; the two after them, 减免税额 and
    // 备注, stay empty.
    QStringList zhang22 = {"001",   "张三", "居民身份证", "11010519491231002X",
                           "10000", "",     "800",        "200",
                           "50",    "950",  "14000",      "0",
                           "0",     "0",    "0",          "0",
                           "0",     "0",    "0",          "0",
                           "",      ""};
    QStringList wang22 = {"002",  "王五", "居民身份证", "440524188001010014",
                          "6000", "",     "0",          "0",
                          "0",    "0",    "0",          "0",
                          "0",    "0",    "0",          "0",
                          "0",    "0",    "0",          "0",
                          "",     ""};
    QTest::newRow("22 columns") << 22 << kWages22 << zhang22 << wang22;
}

void TestClientTemplates::wageTemplateWritten() {
    QFETCH(int, version);
    QFETCH(QStringList, header);
    QFETCH(QStringList, zhang);
    QFETCH(QStringList, wang);
    Planned planned;
    plan(planned);
    TemplateResult result;
    const SheetBack sheet =
        written(planned, TemplateKind::Wages, *client::wageTemplate(version), result);
    QVERIFY(result.bad.empty());
    QCOMPARE(result.rows, 2);
    QCOMPARE(sheet.name, QString("正常工资薪金收入"));
    // The header and one row for each of the two persons.
    QCOMPARE(sheet.rows.size(), std::size_t{3});
    // One column more than the header is asked for, and it has to be empty: a layout that wrote a
    // column too many would fail here.
    QCOMPARE(rowOf(sheet, 1, header.size() + 1), header + QStringList{""});
    QCOMPARE(rowOf(sheet, 2, header.size()), zhang);
    QCOMPARE(rowOf(sheet, 3, header.size()), wang);
    // The amounts are numbers, the identities texts.
    for (int c = 0; c < header.size(); ++c)
        if (!zhang[c].isEmpty())
            QCOMPARE(sheet.numbers.at(2).at(c), c >= 4);
}

void TestClientTemplates::olderLayoutWithoutAnItem() {
    Planned planned;
    plan(planned);
    // An infant's 1000 a month, which the 22 columns of 2019 cannot hold.
    planned.year.persons[0].monthly[itemIndex(Item::InfantCare)] = 100000;
    TemplateResult result;
    written(planned, TemplateKind::Wages, *client::wageTemplate(22), result);
    QCOMPARE(result.bad.size(), std::size_t{1});
    // Row 12 is the June row of 张三, the last one the export has for him, so the message points at
    // a cell the user can look up.
    QCOMPARE(QString::fromStdString(result.bad[0]),
             QString("list.xlsx:Sheet1!R12: 累计3岁以下婴幼儿照护 of 张三 has no column in the "
                     "wage template (22 columns)"));
    // 王五 would fit the 22 columns, yet his row is not counted either: one person who does not fit
    // stops the whole template.
    QCOMPARE(result.rows, 0);
}

void TestClientTemplates::bonusTemplateWritten() {
    Planned planned;
    plan(planned);
    TemplateResult result;
    const SheetBack sheet = written(planned, TemplateKind::Bonus, client::bonusTemplate(), result);
    QCOMPARE(sheet.name, QString("全年一次性奖金收入"));
    const QStringList header = {
        "工号",     "*姓名", "*证件类型",        "*证件号码", "*全年一次性奖金额",
        "免税收入", "其他",  "准予扣除的捐赠额", "减免税额",  "协定减免",
        "备注"};
    QCOMPARE(rowOf(sheet, 1, header.size()), header);
    // 张三 has no bonus, and no row.
    QCOMPARE(result.rows, 1);
    QCOMPARE(sheet.rows.size(), std::size_t{2});
    // The job number stays 002 although this is the first person row: it comes from the export and
    // is no running number. The six cells after the bonus are left empty, where the wage template
    // writes 0 for its deductions.
    QCOMPARE(rowOf(sheet, 2, header.size()),
             (QStringList{"002", "王五", "居民身份证", "440524188001010014", "144000", "", "", "",
                          "", "", ""}));
}

void TestClientTemplates::reconciled() {
    Planned planned;
    plan(planned);
    // July as the client withheld it: 张三 as planned, 王五 50 more than
    // the plan's 200.
    QStringList zhang7 = zhang(1), wang7 = wang(1);
    // Both start as January rows. Columns 4 and 5 are the first and last day of the period, so
    // changing these two is enough to make them rows of July.
    for (QStringList *row : {&zhang7, &wang7}) {
        (*row)[4] = "2024-07-01";
        (*row)[5] = "2024-07-31";
    }
    // Column 28 is 已缴税额. One amount is written without decimals and one with two; both come out as
    // two decimals in the text below.
    zhang7[28] = "30";
    wang7[28] = "250.00";
    OpenedTable withheld;
    openTable(withheld, dir_, "july.xlsx", Rows{kListHeader, zhang7, wang7});
    const Reconciliation reconciliation = reconcile(withheld.table, planned.planned);
    QVERIFY(reconciliation.bad.empty());
    // Only 王五 differs, but the text lists 张三 as well, with 0.00. The difference is withheld less
    // planned, 250.00 - 200.00 = 50.00, so a positive one means too much was withheld.
    QCOMPARE(reconciliation.differing, 1);
    QCOMPARE(QString::fromStdString(reconciliationText(reconciliation)),
             QString("工号,姓名,证件类型,证件号码,所得期间,已缴税额,计划预扣,个税差额\n"
                     "001,张三,居民身份证,11010519491231002X,2024-07,30.00,30.00,0.00\n"
                     "002,王五,居民身份证,440524188001010014,2024-07,250.00,200.00,50.00\n"));
    // A month before the plan's has nothing to compare.
    OpenedTable june;
    // The plan covers July to December, so June has no planned amount for either person. That
    // gives one message for each, not a comparison with 0.
    openTable(june, dir_, "june.xlsx", Rows{kListHeader, zhang(6), wang(6)});
    const Reconciliation early = reconcile(june.table, planned.planned);
    QCOMPARE(early.bad.size(), std::size_t{2});
    QCOMPARE(QString::fromStdString(early.bad[0]),
             QString("june.xlsx:Sheet1!E2: the plan of 张三 has no month 6"));
}

QTEST_APPLESS_MAIN(TestClientTemplates)
#include "tst_client_templates.moc"
