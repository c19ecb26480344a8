// The client's files told apart by the names of their headers, whatever the
// version and the order of the columns, and the identity numbers the client
// would refuse.
#include "client_fixtures.h"
#include "client_persons.h"
#include "payroll/client/identity.h"
#include "payroll/client/layouts.h"
#include "payroll/input/cell_text.h"
#include "payroll/text/errors.h"

#include <QtTest>

using namespace tovanic::payroll;
using namespace tovanic::payroll::client;

// Makes Rows known to Qt's meta type system, through which the test tables store the values of a
// column and QFETCH gets them back.
Q_DECLARE_METATYPE(Rows)

class TestClientLayouts : public QObject {
    Q_OBJECT

  private slots:
    // The slots go from a single column name to whole files, and end with identity numbers, which
    // need no file at all.
    void namesNormalised_data();
    void namesNormalised();
    void layoutsRecognised_data();
    void layoutsRecognised();
    void requiredColumnMissing_data();
    void requiredColumnMissing();
    void identityNumbers_data();
    void identityNumbers();

  private:
    // Shared by all rows of the tables. A row writes its workbook over that of the row before, and
    // the directory goes away with the test object.
    QTemporaryDir dir_;
};

namespace {

// Works on its own copy, so the shared header constants stay as they are. Names must match
// exactly, star included: a misspelt one would drop nothing and give no error.
QStringList without(QStringList names, const QStringList &dropped) {
    for (const QString &name : dropped)
        names.removeAll(name);
    return names;
}

// Replaces from wherever it occurs inside a name, not only where it is the whole name. Renaming
// "住房公积金" would change "住房公积金和年金调整" as well, so from has to be long enough to hit one column.
QStringList renamed(QStringList names, const QString &from, const QString &to) {
    names.replaceInStrings(from, to);
    return names;
}

// The older versions, as the issue tells them apart from today's.
QStringList wages29() {
    // 30 columns less one are 29; the renamed column keeps its place.
    return renamed(without(kWages30, {"累计个人养老金"}), "住房公积金和年金调整", "住房公积金调整");
}
QStringList wages28() {
    return without(wages29(), {"累计3岁以下婴幼儿照护"});
}
QStringList wages24() {
    // Drops four columns, 28 - 4 = 24.
    return without(wages28(), {"公务交通费用", "通讯费用", "律师办案费用", "西藏附加减除费用"});
}
QStringList wages22() {
    // Drops two, 24 - 2 = 22. The name "住房公积金调整" exists only because the chain of calls starts
    // with the renaming in wages29; taken straight from kWages30 nothing would match it.
    return without(wages24(), {"住房公积金调整", "协定减免"});
}

// The list export and the calculation detail with some of their brackets
// full-width, as the client writes them too.
const QStringList kWageList = renamed(kListHeader, "企业(职业)年金", "企业（职业）年金");

// Only this name changes, as no other in the detail's header has brackets. A plain comparison of
// texts would miss the column.
const QStringList kTaxDetail = renamed(kDetailHeader, "累计应补(退)税额", "累计应补（退）税额");

} // namespace

// The return as the client prints it: a title, the period, the agent, a
// header of three rows (groups over their columns, line breaks and
// full-width slashes in cells), a row numbering the columns, and a total.
Rows returnRows(const QStringList &firstRow) {
    // A column's name in the lowest of the three header rows it has one in;
    // the groups above.
    const QStringList groups = {"序号",         "姓名",          "身份证件类型",
                                "身份证件号码", "纳税人识别号",  "是否为非居民个人",
                                "所得项目",     "本月（次）情况"};
    // The three header rows are filled side by side and must stay equally long, 41 columns each,
    // or names would slip under the wrong group. The first eight groups take columns 0 to 7.
    QStringList top = groups, middle, bottom;
    // Columns 0 to 6 have their name in the top row alone. Column 7 is where the first group with
    // names below it begins.
    for (int i = 0; i < 7; ++i)
        middle << "", bottom << "";
    // Groups of 3, 4 and 6 columns, 13 in all, which cover columns 7 to 19 and match the 13 names
    // put into bottom next.
    middle << "收入额计算"
           << ""
           << ""
           << "专项扣除"
           << ""
           << ""
           << ""
           << "其他扣除"
           << ""
           << ""
           << ""
           << ""
           << "";
    bottom << "收入"
           << "费用"
           << "免税收入"
           << "基本养老\n保险费"
           << "基本医疗\n保险费"
           << "失业\n保险费"
           << "住房\n公积金"
           << "年金"
           << "商业健康\n保险"
           << "税延养老\n保险"
           << "财产原值"
           << "允许扣除\n的税费"
           << "其他";
    // Pads the top row from its 8 cells to 20, level with the other two.
    for (int i = 8; i < 20; ++i)
        top << "";
    // 累计情况 and 税款计算.
    top << "累计情况（工资、薪金）";
    // The group's own cell and these 10 blanks cover columns 20 to 30.
    for (int i = 0; i < 10; ++i)
        top << "";
    top << "减按计\n税比例"
        << "准予扣除\n的捐赠额"
        << "税款计算";
    // 税款计算 is in column 33 and the blanks take 34 to 39, so 备注 ends the row as column 40, the
    // 41st.
    for (int i = 0; i < 6; ++i)
        top << "";
    top << "备注";
    middle << "累计收入额"
           << "累计减除\n费用"
           << "累计专项\n扣除"
           << "累计专项附加扣除"
           << ""
           << ""
           << ""
           << ""
           << ""
           << "累计个人\n养老金"
           << "累计其他\n扣除"
           << ""
           << ""
           << "应纳税\n所得额"
           << "税率／\n预扣率"
           << "速算\n扣除数"
           << "应纳税额"
           << "减免税额"
           << "已缴税额"
           << "应补／\n退税额"
           << "";
    // The six names stand in columns 23 to 28, under 累计专项附加扣除. The blanks around them leave the
    // name to the row above.
    bottom << ""
           << ""
           << ""
           << "子女教育"
           << "继续教育"
           << "住房贷款\n利息"
           << "住房租金"
           << "赡养老人"
           << "3岁以下\n婴幼儿照护"
           << ""
           << ""
           << ""
           << ""
           << ""
           << ""
           << ""
           << ""
           << ""
           << ""
           << ""
           << "";
    // A non-empty list takes the place of the top header row; an empty one keeps the row built
    // above.
    if (!firstRow.isEmpty())
        top = firstRow;
    QStringList numbering;
    for (int i = 1; i <= 41; ++i)
        numbering << QString::number(i);
    // Fills the first seven columns only; the amounts are left out. The number starts with an
    // apostrophe so that it is written as text.
    QStringList person = {"1", "李四", "居民身份证",      "'11010519491231002X",
                          "",  "否",   "正常工资薪金所得"};
    // Has a text in the first column but no name and no identity number, which is what sets it
    // apart from a person.
    QStringList total = {"合计"};
    return {{"个人所得税扣缴申报表"},
            {"税款所属期：2024年06月01日至2024年06月30日"},
            {"扣缴义务人名称：（单位）", "", "",
             "扣缴义务人纳税人识别号（统一社会信用代码）：（号码）"},
            top,
            middle,
            bottom,
            numbering,
            person,
            total};
}

void TestClientLayouts::namesNormalised_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("normal");
    QTest::newRow("required star") << "*姓名"
                                   << "姓名";
    QTest::newRow("full-width star") << "＊证件类型"
                                     << "证件类型";
    // Needs two changes in one name: the slash becomes a plain one and the line break goes.
    QTest::newRow("full-width slash and line break") << "应补／\n退税额"
                                                     << "应补/退税额";
    QTest::newRow("full-width brackets") << "企业（职业）年金"
                                         << "企业(职业)年金";
    QTest::newRow("blanks and an ideographic space") << " 证件　号码\t"
                                                     << "证件号码";
    QTest::newRow("carriage return") << "税率／\r\n预扣率"
                                     << "税率/预扣率";
    // The 3 belongs to the name, so removing marks and blanks must not touch digits.
    QTest::newRow("digits kept") << "累计3岁以下婴幼儿照护"
                                 << "累计3岁以下婴幼儿照护";
}

void TestClientLayouts::namesNormalised() {
    QFETCH(QString, name);
    QFETCH(QString, normal);
    QCOMPARE(QString::fromStdString(normalisedName(name.toStdString())), normal);
}

void TestClientLayouts::layoutsRecognised_data() {
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("headerLine");
    QTest::addColumn<int>("dataRows");
    // A person under any header: its cells by the header's names.
    const auto personFor = [](const QStringList &header) {
        // Matches by the end of the name, so "*姓名" and "姓名" both get the person's name, and "证件号码"
        // and "证照号码" both get the number. Columns with no match stay empty.
        QStringList person;
        for (const QString &name : header)
            person << (name == "工号"                               ? "'001"
                       : name.endsWith("姓名")                      ? "张三"
                       : name.endsWith("证件类型")                  ? "居民身份证"
                       : name.endsWith("号码")                      ? "'11010519491231002X"
                       : name == "本期收入" || name == "累计收入额" ? "10000"
                                                                    : "");
        return person;
    };
    const auto wages = [&](const QStringList &header) { return Rows{header, personFor(header)}; };
    // The kind travels through the table as an int, so LayoutKind itself need not be a column
    // type.
    const int wage = static_cast<int>(LayoutKind::WageTemplate);
    // After the rows come kind, version, header line and number of persons. The version of a wage
    // template is its number of columns; the other kinds have 0.
    QTest::newRow("wages, 30 columns") << wages(kWages30) << wage << 30 << 1 << 1;
    QTest::newRow("wages, 29 columns") << wages(wages29()) << wage << 29 << 1 << 1;
    QTest::newRow("wages, 28 columns") << wages(wages28()) << wage << 28 << 1 << 1;
    QTest::newRow("wages, 24 columns") << wages(wages24()) << wage << 24 << 1 << 1;
    QTest::newRow("wages, 22 columns") << wages(wages22()) << wage << 22 << 1 << 1;
    QStringList shuffled = kWages30;
    // The same 30 names in reverse order must give the same layout and the same person, which
    // holds only if columns are found by name.
    std::reverse(shuffled.begin(), shuffled.end());
    QTest::newRow("wages, 30 columns backwards") << wages(shuffled) << wage << 30 << 1 << 1;
    // The person has four cells under a header of eleven: a row may be shorter than its header.
    QTest::newRow("bonus") << Rows{{"工号", "*姓名", "*证件类型", "*证件号码", "*全年一次性奖金额",
                                    "免税收入", "其他", "准予扣除的捐赠额", "减免税额", "协定减免",
                                    "备注"},
                                   personFor({"工号", "*姓名", "*证件类型", "*证件号码"})}
                           << static_cast<int>(LayoutKind::BonusTemplate) << 0 << 1 << 1;
    QTest::newRow("list export under a title")
        << Rows{{"正常工资薪金所得"}, {}, kWageList, personFor(kWageList), personFor(kWageList)}
        << static_cast<int>(LayoutKind::WageList) << 0 << 3 << 2;
    // These two columns may be missing from a list export, unlike the ones that
    // requiredColumnMissing_data drops.
    QTest::newRow("list export without the newest columns")
        << wages(without(kWageList, {"累计3岁以下婴幼儿照护", "累计个人养老金"}))
        << static_cast<int>(LayoutKind::WageList) << 0 << 1 << 1;
    QTest::newRow("calculation detail")
        << wages(kTaxDetail) << static_cast<int>(LayoutKind::TaxDetail) << 0 << 1 << 1;
    // The numbering row and the total are no persons.
    QTest::newRow("return") << returnRows({}) << static_cast<int>(LayoutKind::Return) << 0 << 4
                            << 1;
}

void TestClientLayouts::layoutsRecognised() {
    QFETCH(Rows, rows);
    QFETCH(int, kind);
    QFETCH(int, version);
    QFETCH(int, headerLine);
    QFETCH(int, dataRows);
    OpenedTable opened;
    openTable(opened, dir_, "client.xlsx", rows);
    // QVERIFY ends the slot on a null layout, before the lines below dereference it.
    QVERIFY(opened.table.layout);
    QCOMPARE(static_cast<int>(opened.table.layout->kind), kind);
    QCOMPARE(opened.table.layout->version, version);
    QCOMPARE(opened.table.headerLine, headerLine);
    QCOMPARE(static_cast<int>(opened.table.rows.size()), dataRows);
    // The identity of the first person, by name wherever its column is.
    QCOMPARE(QString::fromStdString(cellText(opened.table.cell(0, Field::Name))),
             kind == static_cast<int>(LayoutKind::Return) ? QString("李四") : QString("张三"));
    // personFor and returnRows use the same number, so one expected value serves all kinds. It
    // comes back without the apostrophe and with its X.
    QCOMPARE(QString::fromStdString(cellText(opened.table.cell(0, Field::IdNumber))),
             QString("11010519491231002X"));
}

void TestClientLayouts::requiredColumnMissing_data() {
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("message");
    QTest::newRow("list export without 证件号码")
        << Rows{{"扣缴明细"}, without(kWageList, {"证件号码"})}
        << "list.xlsx:Sheet1!2:2: the client's list export of wages without its column 证件号码";
    QTest::newRow("list export without 已缴税额")
        << Rows{without(kWageList, {"已缴税额"})}
        << "list.xlsx:Sheet1!1:1: the client's list export of wages without its column 已缴税额";
    QTest::newRow("detail without 累计已预缴税额")
        << Rows{without(kTaxDetail, {"累计已预缴税额"})}
        << "list.xlsx:Sheet1!1:1: the client's tax calculation detail without its column "
           "累计已预缴税额";
    QStringList twice = kWageList;
    // Index 29 is the last column, 备注. Counted from 1 it is the 30th, and 30 = 26 + 4 gives the
    // letters AD in the message, which points at the second use of the name and not at the first.
    twice[29] = "证件号码";
    QTest::newRow("a name twice")
        << Rows{twice} << "list.xlsx:Sheet1!AD1: names the column 证件号码 a second time";
    // With no header found there is no row to blame, so the message points at row 1.
    QTest::newRow("nothing of the client")
        << Rows{{"待发薪金", "剩余月份数"}, {"1000", "3"}}
        << "list.xlsx:Sheet1!1:1: no header row of the withholding client's files in the first "
           "20 rows (a list export of wages, a tax calculation detail, a withholding return)";
}

void TestClientLayouts::requiredColumnMissing() {
    QFETCH(Rows, rows);
    QFETCH(QString, message);
    // Declared outside the try block, so what openTable had opened before it threw is released
    // when the slot ends.
    OpenedTable opened;
    try {
        openTable(opened, dir_, "list.xlsx", rows);
        // Reached only if the table was read without an error; it fails the test and leaves the
        // slot.
        QFAIL("read");
    } catch (const DataError &error) {
        // Compares the whole message, including the file name, so the workbook above has to be
        // called list.xlsx.
        QCOMPARE(QString::fromStdString(error.message), message);
    }
}

void TestClientLayouts::identityNumbers_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("error");
    // 11010519491231002X: 1·7 + 1·9 + 0·10 + 1·5 + 0·8 + 5·4 + 1·2 + 9·1 + 4·6 + 9·3 + 1·7 +
    // 2·9 + 3·10 + 1·5 + 0·8 + 0·4 + 2·2 = 167 = 2 mod 11, whose check is X.
    QTest::newRow("check X") << "居民身份证"
                             << "11010519491231002X"
                             << "";
    // A small x counts as the check digit X.
    QTest::newRow("check x") << "居民身份证"
                             << "11010519491231002x"
                             << "";
    // 440524188001010014: 28 + 36 + 25 + 16 + 16 + 2 + 8 + 48 + 9 + 5 + 2 = 195 = 8 mod 11: 4.
    QTest::newRow("check 4") << "居民身份证"
                             << "440524188001010014"
                             << "";
    // The same 17 digits as in "check X", whose sum leaves 2 and so calls for X.
    QTest::newRow("wrong check digit")
        << "居民身份证"
        << "110105194912310021"
        << "has the check digit 1, where its first 17 digits give X (GB 11643)";
    // The check digit is wrong here too: the sum is 155 = 1 mod 11, which calls for 0. The message
    // is still about the date, so the date has to be looked at first.
    QTest::newRow("30 February") << "居民身份证"
                                 << "110105194902300021"
                                 << "holds no date of birth (19490230 is no day of the calendar)";
    QTest::newRow("month 13") << "居民身份证"
                              << "110105194913010021"
                              << "holds no date of birth (19491301 is no day of the calendar)";
    QTest::newRow("17 digits")
        << "居民身份证"
        << "11010519491231002"
        << "has 17 characters (a 居民身份证 number has 18: 17 digits and a check digit)";
    // The old number has a year of two digits and no check digit. It is refused for its length
    // like any other.
    QTest::newRow("15 digits, the old card")
        << "居民身份证"
        << "110105491231002"
        << "has 15 characters (a 居民身份证 number has 18: 17 digits and a check digit)";
    // The A is in the 17th place. The X after it would be allowed, as the last place may hold one.
    QTest::newRow("letters")
        << "居民身份证"
        << "1101051949123100AX"
        << "has a character that is no digit in its first 17 (a 居民身份证 number has 17 "
           "digits and a check digit)";
    QTest::newRow("last not a check") << "居民身份证"
                                      << "11010519491231002Y"
                                      << "ends in \"Y\", which is no check digit (0 to 9 or X)";
    // Has its own message instead of one about 0 characters.
    QTest::newRow("empty") << "居民身份证"
                           << ""
                           << "is empty (the client refuses a row without its full 证件号码)";
    QTest::newRow("passport") << "外国护照"
                              << "E12345678"
                              << "";
    // Nine digits would be refused for a 居民身份证; the rules on length, date and check digit do not
    // apply to this type.
    QTest::newRow("work permit") << "外国人工作许可证(B类)"
                                 << "900000123"
                                 << "";
    // The number is valid, so the error can come only from the type, which must be one of the
    // client's own names in full.
    QTest::newRow("no such type")
        << "身份证"
        << "11010519491231002X"
        << "is no 证件类型 of the client (居民身份证, 中国护照, 外国护照, ...)";
}

void TestClientLayouts::identityNumbers() {
    QFETCH(QString, type);
    QFETCH(QString, number);
    QFETCH(QString, error);
    // An empty text means that the number is accepted, so good and bad numbers go through the same
    // comparison.
    QCOMPARE(QString::fromStdString(identityError(type.toStdString(), number.toStdString())),
             error);
}

// Runs the slots without creating an application object. The .moc file has to be included after it
// because the class with Q_OBJECT is declared in a .cpp file.
QTEST_APPLESS_MAIN(TestClientLayouts)
#include "tst_client_layouts.moc"
