/*
 * Checks how a plan is turned into a sheet and how that sheet lands on numbered fields. In the
 * tests driven by tables, each row's figures go into a Plan, rateOnto() runs rate() and then
 * writeSheet(), and the field texts are compared with the row, along with figures of the returned
 * sheet. The fields are filled beforehand with a text that is no amount, so a field left alone can
 * be told from one written as 0 or as empty. Two further tests follow the order of the writes and
 * a second sheet written over the first.
 */
#include "core/form/sheet.h"
#include "support/memory_fields.h"

#include <QtTest>

#include <cstdlib>
#include <vector>

using namespace tovanic;
using tovanic::test::MemoryFields;

namespace {

constexpr double kNoValue = -1; // a table cell for a nianshui without value

// Lets a column of plain doubles carry an optional nianshui: -1 becomes none, while 0 stays a
// value. The comparison is exact, so no row may use -1 as a real tax.
std::optional<double> valueOrNone(double cell) {
    return cell == kNoValue ? std::nullopt : std::optional<double>(cell);
}

// Every field of the sheet holds a text that no amount writes.
void fillSheet(MemoryFields &fields) {
    // Fields 2 to 28 are the whole sheet: 12 wages, 12 month taxes, the bonus, its tax and the
    // total, 27 in all.
    for (int number = 2; number <= 28; ++number)
        fields.texts[number] = "before";
    fields.writes.clear();
}

double amountOf(const MemoryFields &fields, int number) {
    return std::strtod(fields.text(number).c_str(), nullptr);
}

// Records the order in which fields are written.
class RecordingFields : public MemoryFields {
  public:
    // writeSheet() reaches this through the Fields interface, so the order is that of its own
    // calls. The text is stored as in the base class, which lets a test check texts and order on
    // the same object.
    void setText(int field, const std::string &text) override {
        MemoryFields::setText(field, text);
        order.push_back(field);
    }
    std::vector<int> order;
};

// The sheet of a plan, worked out and written onto the fields.
PlanSheet rateOnto(const Plan &plan, Fields &fields) {
    const PlanSheet sheet = rate(plan);
    writeSheet(sheet, fields);
    return sheet;
}

} // namespace

// A test with a table has a twin ending in _data that Qt Test calls first. The two names must stay
// paired, and the columns must match by name and type what the test fetches.
class TestRate : public QObject {
    Q_OBJECT

  private slots:
    void monthGrid_data();
    void monthGrid();
    void monthsThatAreNoCount_data();
    void monthsThatAreNoCount();
    void bonusTaxAndTotal_data();
    void bonusTaxAndTotal();
    void writesTheSheetInOrder();
    void laterPlanRewritesTheWholeSheet();
};

// The wage months are the last yuefenshu months of the year, so the first one is 13 - yuefenshu: 6
// months start at 13 - 6 = 7, July. The tax of a month is (yuexin - 3500) x shuilv - susuanlv, as
// in (5000 - 3500) x 0.03 - 0 = 45, and the total is that times the number of months.
void TestRate::monthGrid_data() {
    QTest::addColumn<double>("yuefenshu");
    QTest::addColumn<double>("yuexin");
    QTest::addColumn<double>("shuilv");
    QTest::addColumn<double>("susuanlv");
    QTest::addColumn<int>("firstWageMonth");
    QTest::addColumn<QString>("wageText");
    QTest::addColumn<QString>("taxText");
    QTest::addColumn<double>("total");

    QTest::newRow("12 months") << 12.0 << 5000.0 << 0.03 << 0.0 << 1 << "5000"
                               << "45" << 540.0;
    QTest::newRow("1 month") << 1.0 << 20000.0 << 0.25 << 1005.0 << 12 << "20000"
                             << "3120" << 3120.0;
    QTest::newRow("6 months") << 6.0 << 5000.0 << 0.03 << 0.0 << 7 << "5000"
                              << "45" << 270.0;
    QTest::newRow("wage at the allowance") << 3.0 << 3500.0 << 0.0 << 0.0 << 10 << "3500"
                                           << "0" << 0.0;
    QTest::newRow("wage below the allowance") << 9.0 << 1200.5 << 0.0 << 0.0 << 4 << "1200.5"
                                              << "0" << 0.0;
    // The tax comes from the wage itself: from its text, 8333.33333333333,
    // it would be 411.666666666666.
    QTest::newRow("fractional wage")
        << 12.0 << 100000.0 / 12 << 0.2 << 555.0 << 1 << "8333.33333333333"
        << "411.666666666667" << 4940.0;
    // The rate is trusted: one that does not fit the wage is not corrected.
    QTest::newRow("unfitting rate gives a negative tax")
        << 2.0 << 3000.0 << 0.03 << 0.0 << 11 << "3000"
        << "-15" << -30.0;
}

void TestRate::monthGrid() {
    QFETCH(double, yuefenshu);
    QFETCH(double, yuexin);
    QFETCH(double, shuilv);
    QFETCH(double, susuanlv);
    QFETCH(int, firstWageMonth);
    QFETCH(QString, wageText);
    QFETCH(QString, taxText);
    QFETCH(double, total);

    MemoryFields fields;
    fillSheet(fields);
    Plan plan;
    plan.yuexin = yuexin;
    plan.shuilv = shuilv;
    plan.susuanlv = susuanlv;
    plan.yuefenshu = yuefenshu;
    // x0 = 1 with the full room of 18000 stands for no bonuses paid yet. A bracket has to be named
    // for the bonus tax to come out as "0"; without one it would be an empty text.
    plan.rooms.x0 = 1;
    plan.rooms.x[1] = 18000;
    const PlanSheet sheet = rateOnto(plan, fields);

    for (int month = 1; month <= 12; ++month) {
        const bool wageMonth = month >= firstWageMonth;
        QCOMPARE(QString::fromStdString(fields.text(field::wage(month))),
                 wageMonth ? wageText : QString("0"));
        QCOMPARE(QString::fromStdString(fields.text(field::monthTax(month))),
                 wageMonth ? taxText : QString("0"));
    }
    QCOMPARE(fields.text(field::kPlanBonus), "0");
    QCOMPARE(fields.text(field::kPlanBonusTax), "0");
    // Within 1e-9, since a month's tax such as 411.666666666667 has no exact double and a sum of
    // twelve carries the rounding along.
    QVERIFY(qAbs(amountOf(fields, field::kTotalTax) - total) < 1e-9);
    QVERIFY(qAbs(sheet.total - total) < 1e-9);
}

// A number of months outside 1 to 12, or one that is not whole, gives no wage months. The total
// then holds just the bonus tax, or 0 when there is none.
void TestRate::monthsThatAreNoCount_data() {
    QTest::addColumn<double>("yuefenshu");
    QTest::addColumn<double>("nianshui"); // kNoValue: none
    QTest::addColumn<QString>("bonusTaxText");
    QTest::addColumn<QString>("totalText");

    QTest::newRow("0 months") << 0.0 << kNoValue << ""
                              << "0";
    QTest::newRow("13 months") << 13.0 << kNoValue << ""
                               << "0";
    QTest::newRow("6.5 months") << 6.5 << kNoValue << ""
                                << "0";
    QTest::newRow("0 months with a bonus tax") << 0.0 << 77.5 << "77.5"
                                               << "77.5";
    QTest::newRow("6.5 months with a bonus tax") << 6.5 << 12.25 << "12.25"
                                                 << "12.25";
}

// The groups of fields fare differently: the wages are not written at all, the month taxes are
// written as empty texts, and the bonus, its tax and the total are still worked out.
void TestRate::monthsThatAreNoCount() {
    QFETCH(double, yuefenshu);
    QFETCH(double, nianshui);
    QFETCH(QString, bonusTaxText);
    QFETCH(QString, totalText);

    MemoryFields fields;
    fillSheet(fields);
    Plan plan;
    plan.yuexin = 5000;
    plan.shuilv = 0.03;
    plan.yuefenshu = yuefenshu;
    plan.jiangjin1 = 1000;
    plan.shuilv1 = 0.03;
    plan.nianshui = valueOrNone(nianshui); // x0 holds no value: nianshui stays
    const PlanSheet sheet = rateOnto(plan, fields);

    for (int month = 1; month <= 12; ++month) {
        QCOMPARE(fields.writes[field::wage(month)], 0);
        QCOMPARE(fields.text(field::wage(month)), "before");
        QCOMPARE(fields.text(field::monthTax(month)), "");
    }
    QCOMPARE(fields.text(field::kPlanBonus), "1000");
    QCOMPARE(QString::fromStdString(fields.text(field::kPlanBonusTax)), bonusTaxText);
    QCOMPARE(QString::fromStdString(fields.text(field::kTotalTax)), totalText);
    QCOMPARE(sheet.bonusTax, valueOrNone(nianshui));
}

// The tax of the new bonus is the tax of paid and new bonuses together less the tax of the paid
// ones, P. P is not a column: it is the upper bound of bracket x0 less the room, 18000 - 8000 =
// 10000 in the first row. For a bonus above 0, shuilv1 and susuanlv1 belong to the bracket that P
// plus the bonus ends in.
void TestRate::bonusTaxAndTotal_data() {
    QTest::addColumn<int>("x0"); // 0: none
    QTest::addColumn<double>("room");
    QTest::addColumn<double>("jiangjin1");
    QTest::addColumn<double>("shuilv1");
    QTest::addColumn<double>("susuanlv1");
    QTest::addColumn<double>("nianshuiBefore"); // kNoValue: none
    QTest::addColumn<QString>("bonusText");
    QTest::addColumn<QString>("bonusTaxText");
    QTest::addColumn<QString>("totalText");

    // Every row has six wage months of 5000 taxed 45: 270 of month taxes.
    // P = 10000: the bonus tax of 54000 (5295) less that of 10000 (300).
    QTest::newRow("paid 10000") << 1 << 8000.0 << 44000.0 << 0.1 << 105.0 << kNoValue << "44000"
                                << "4995"
                                << "5265";
    QTest::newRow("nothing paid") << 1 << 18000.0 << 30000.0 << 0.1 << 105.0 << kNoValue << "30000"
                                  << "2895"
                                  << "3165";
    // 5295 less 540.
    QTest::newRow("paid 18000") << 1 << 0.0 << 36000.0 << 0.1 << 105.0 << kNoValue << "36000"
                                << "4755"
                                << "5025";
    QTest::newRow("bonus in bracket 1")
        << 1 << 12000.0 << 10000.0 << 0.03 << 0.0 << kNoValue << "10000"
        << "300"
        << "570";
    // The deduction subtracted and the one added back cancel.
    QTest::newRow("bonus filling bracket 3")
        << 3 << 48000.0 << 48000.0 << 0.2 << 555.0 << kNoValue << "48000"
        << "9600"
        << "9870";
    // P = 54000 - 24000 = 30000. Put through the formula with rate 0, this would give 0 - 2895; a
    // bonus of 0 has to give 0 instead.
    QTest::newRow("no bonus in bracket 2") << 2 << 24000.0 << 0.0 << 0.0 << 0.0 << kNoValue << "0"
                                           << "0"
                                           << "270";
    // The bonus field shows -5 as it stands, while the tax stops at 0 and does not lower the
    // total.
    QTest::newRow("negative bonus") << 4 << 1000.0 << -5.0 << 0.25 << 1005.0 << kNoValue << "-5"
                                    << "0"
                                    << "270";
    // P = 500000 to 700000: 239495 less 147245.
    QTest::newRow("paid 500000, bonus into bracket 6")
        << 5 << 160000.0 << 200000.0 << 0.35 << 5505.0 << kNoValue << "200000"
        << "92250"
        << "92520";
    // P = 700000 to 800000: 274495 less 239495.
    QTest::newRow("paid 700000") << 6 << 260000.0 << 100000.0 << 0.35 << 5505.0 << kNoValue
                                 << "100000"
                                 << "35000"
                                 << "35270";
    // P = 900000 to 1000000: 436495 less 309495.
    QTest::newRow("paid 900000, bonus into bracket 7")
        << 6 << 60000.0 << 100000.0 << 0.45 << 13505.0 << kNoValue << "100000"
        << "127000"
        << "127270";
    // A bracket is named, so the 77 brought in through nianshui gives way to 0.
    QTest::newRow("no bonus in bracket 6") << 6 << 60000.0 << 0.0 << 0.0 << 0.0 << 77.0 << "0"
                                           << "0"
                                           << "270";
    // Above 960000 every further yuan of bonus bears 0.45.
    QTest::newRow("paid above 960000")
        << 7 << 0.0 << 50000.0 << 0.45 << 13505.0 << kNoValue << "50000"
        << "22500"
        << "22770";
    QTest::newRow("no bonus above 960000") << 7 << 0.0 << 0.0 << 0.0 << 0.0 << kNoValue << "0"
                                           << "0"
                                           << "270";
    QTest::newRow("x0 without value") << 0 << 0.0 << 5000.0 << 0.03 << 0.0 << kNoValue << "5000"
                                      << ""
                                      << "270";
    QTest::newRow("x0 without value keeps nianshui")
        << 0 << 0.0 << 5000.0 << 0.03 << 0.0 << 77.0 << "5000"
        << "77"
        << "347";
    QTest::newRow("x0 naming no bracket")
        << -1 << 0.0 << 5000.0 << 0.03 << 0.0 << kNoValue << "5000"
        << ""
        << "270";
    // 8 is treated like no bracket, so the 1.5 brought in stays and joins the total.
    QTest::newRow("x0 beyond the brackets") << 8 << 0.0 << 5000.0 << 0.03 << 0.0 << 1.5 << "5000"
                                            << "1.5"
                                            << "271.5";
}

void TestRate::bonusTaxAndTotal() {
    QFETCH(int, x0);
    QFETCH(double, room);
    QFETCH(double, jiangjin1);
    QFETCH(double, shuilv1);
    QFETCH(double, susuanlv1);
    QFETCH(double, nianshuiBefore);
    QFETCH(QString, bonusText);
    QFETCH(QString, bonusTaxText);
    QFETCH(QString, totalText);

    MemoryFields fields;
    fillSheet(fields);
    Plan plan;
    plan.yuexin = 5000;
    plan.shuilv = 0.03;
    plan.yuefenshu = 6;
    plan.jiangjin1 = jiangjin1;
    plan.shuilv1 = shuilv1;
    plan.susuanlv1 = susuanlv1;
    plan.rooms.x0 = x0; // 0: none
    // Only the room of x0's own bracket is read; the others hold a figure
    // that would show if it were.
    plan.rooms.x.fill(1e6);
    // Bracket 7 has no upper bound and so no room, and -1, 0 and 8 name no bracket. The check also
    // keeps -1 and 8 from being used as an index.
    if (x0 >= 1 && x0 <= 6)
        plan.rooms.x[x0] = room;
    plan.nianshui = valueOrNone(nianshuiBefore);
    const PlanSheet sheet = rateOnto(plan, fields);

    QCOMPARE(QString::fromStdString(fields.text(field::kPlanBonus)), bonusText);
    QCOMPARE(QString::fromStdString(fields.text(field::kPlanBonusTax)), bonusTaxText);
    QCOMPARE(QString::fromStdString(fields.text(field::kTotalTax)), totalText);
    // Handed back too (QCOMPARE of doubles allows for the digits past 15).
    QCOMPARE(sheet.total, totalText.toDouble());
    QCOMPARE(sheet.bonusTax.has_value(), !bonusTaxText.isEmpty());
    if (sheet.bonusTax)
        QCOMPARE(*sheet.bonusTax, bonusTaxText.toDouble());
}

void TestRate::writesTheSheetInOrder() {
    RecordingFields fields;
    Plan plan;
    plan.yuexin = 6000;
    plan.shuilv = 0.1;
    plan.susuanlv = 105;
    plan.yuefenshu = 4;
    plan.jiangjin1 = 2000;
    plan.shuilv1 = 0.03;
    plan.rooms.x0 = 1;
    plan.rooms.x[1] = 18000;
    rateOnto(plan, fields);

    // Wages January to December, then their taxes, the bonus, its tax, the total.
    std::vector<int> expected;
    for (int number = 2; number <= 28; ++number)
        expected.push_back(number);
    QCOMPARE(fields.order, expected);
    QCOMPARE(fields.text(field::kPlanBonusTax), "60");
    // Four months of (2500 x 0.1) - 105 = 145, then the bonus tax.
    QCOMPARE(fields.text(field::kTotalTax), "640");
}

// The second plan has fewer wage months and no bonus, so a field that the second sheet failed to
// write would still show a figure of the first.
void TestRate::laterPlanRewritesTheWholeSheet() {
    MemoryFields fields;
    Plan plan;
    plan.yuexin = 20000;
    plan.shuilv = 0.25;
    plan.susuanlv = 1005;
    plan.yuefenshu = 12;
    plan.jiangjin1 = 18000;
    plan.shuilv1 = 0.03;
    plan.rooms.x0 = 1;
    plan.rooms.x[1] = 18000;
    rateOnto(plan, fields);
    QCOMPARE(fields.text(field::kTotalTax), "37980"); // 12 x 3120 + 540

    // The rooms stay as set above, so bracket 1 is still named and the bonus tax is written as
    // "0", not as empty.
    plan.yuexin = 4000;
    plan.shuilv = 0.03;
    plan.susuanlv = 0;
    plan.yuefenshu = 1;
    plan.jiangjin1 = 0;
    plan.shuilv1 = 0;
    rateOnto(plan, fields);
    for (int month = 1; month <= 11; ++month) {
        QCOMPARE(fields.text(field::wage(month)), "0");
        QCOMPARE(fields.text(field::monthTax(month)), "0");
    }
    QCOMPARE(fields.text(field::wage(12)), "4000");
    QCOMPARE(fields.text(field::monthTax(12)), "15");
    QCOMPARE(fields.text(field::kPlanBonus), "0");
    QCOMPARE(fields.text(field::kPlanBonusTax), "0");
    QCOMPARE(fields.text(field::kTotalTax), "15");
}

// Qt Test's main without an application object. The .moc include below has to stay, as the class
// with Q_OBJECT is declared in this source file and not in a header.
QTEST_APPLESS_MAIN(TestRate)
#include "tst_sheet_rate.moc"
