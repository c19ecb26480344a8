/*
 * Checks the command that taxes the twelve wages on the sheet month by month and writes the sum as
 * the total tax. The table test compares wages, taxes and total as text, with helpers that build
 * and read lists running from January to December. The other tests look at the fields the command
 * must leave alone, and at a run straight after the annual plan, where it reads the wages the plan
 * has written and replaces the plan's total.
 */
#include "core/form/annual_plan_command.h"
#include "core/form/month_tax_command.h"
#include "support/memory_fields.h"

#include <QtTest>

using namespace tovanic;

namespace {

QStringList twelve(const QString &text) {
    QStringList list;
    for (int month = 1; month <= 12; ++month)
        list << text;
    return list;
}

// January to December from the given months on, the rest as filler.
QStringList months(std::initializer_list<QString> first, const QString &filler) {
    QStringList list(first);
    // Only fills up: a list of more than twelve texts would not be cut and would fail the
    // comparison.
    while (list.size() < 12)
        list << filler;
    return list;
}

// The function maps a month to its field number, so one helper reads both wages and taxes. January
// ends up at index 0.
QStringList fieldTexts(const test::MemoryFields &fields, int (*number)(int)) {
    QStringList list;
    for (int month = 1; month <= 12; ++month)
        list << QString::fromStdString(fields.text(number(month)));
    return list;
}

} // namespace

class TestMonthTax : public QObject {
    Q_OBJECT

  private slots:
    void taxesEachMonth_data();
    void taxesEachMonth();
    void leavesOtherFieldsAlone();
    void replacesPlanTotalByMonthTaxes();
};

void TestMonthTax::taxesEachMonth_data() {
    QTest::addColumn<QStringList>("wages");
    QTest::addColumn<QStringList>("wagesAfter");
    QTest::addColumn<QStringList>("taxes");
    QTest::addColumn<QString>("total");

    QTest::newRow("all empty") << twelve("") << twelve("0") << twelve("0") << "0";
    // 5000 gives 1500 x 3 % = 45 and 10000 gives 6500 x 20 % - 555 = 745, together 790.
    QTest::newRow("January 5000, February 10000")
        << months({"5000", "10000"}, "") << months({"5000", "10000"}, "0")
        << months({"45", "745"}, "0") << "790";
    QTest::newRow("negative wage") << months({"-3000"}, "") << twelve("0") << twelve("0") << "0";
    // 0.01 x 3 % is 0.0003; the further digits come from 3500.01 - 3500 in doubles and are shown,
    // not rounded away.
    QTest::newRow("a cent above the allowance")
        << months({"3500.01"}, "") << months({"3500.01"}, "0")
        << months({"0.000300000000006548"}, "0") << "0.000300000000006548";
    // Twelve taxes of 0.03 add up to 0.3600000000000001, shown at 15 digits.
    QTest::newRow("3501 every month")
        << twelve("3501") << twelve("3501") << twelve("0.03") << "0.36";
    QTest::newRow("3500 every month") << twelve("3500") << twelve("3500") << twelve("0") << "0";
    QTest::newRow("wage followed by yuan")
        << months({"8000元"}, "") << months({"8000元"}, "0") << months({"345"}, "0") << "345";
    // A wage above 0 keeps its text, blanks included. What is not above 0 becomes a plain "0", so
    // "-0" loses its sign.
    QTest::newRow("text kept as typed")
        << months({" 1 0000 ", "0", "abc", "-0"}, "") << months({" 1 0000 ", "0", "0", "0"}, "0")
        << months({"745"}, "0") << "745";
    // 5000.01 is already taxed at 10 %: 150.001 - 105 = 45.001. 83500 is still taxed at 35 % and
    // 83501 at 45 %, yet the tax rises by only 0.45, as the deductions make the brackets meet.
    QTest::newRow("bracket edges")
        << months({"5000.01", "83500", "83501"}, "") << months({"5000.01", "83500", "83501"}, "0")
        << months({"45.001", "22495", "22495.45"}, "0") << "45035.451";
    // One month that overflows makes the total overflow too, while the other months still get
    // their own tax.
    QTest::newRow("too large to read")
        << months({"1e999"}, "") << months({"1e999"}, "0") << months({"溢出"}, "0") << "溢出";
}

void TestMonthTax::taxesEachMonth() {
    QFETCH(QStringList, wages);
    QFETCH(QStringList, wagesAfter);
    QFETCH(QStringList, taxes);
    QFETCH(QString, total);

    test::MemoryFields fields;
    for (int month = 1; month <= 12; ++month) {
        fields.texts[field::wage(month)] = wages[month - 1].toStdString();
        // Replaced in every month, even where the tax is 0; a month left out would still show
        // "old".
        fields.texts[field::monthTax(month)] = "old";
    }
    monthTaxCommand(fields);
    QCOMPARE(fieldTexts(fields, field::wage), wagesAfter);
    QCOMPARE(fieldTexts(fields, field::monthTax), taxes);
    QCOMPARE(QString::fromStdString(fields.text(field::kTotalTax)), total);
}

void TestMonthTax::leavesOtherFieldsAlone() {
    test::MemoryFields fields;
    for (int number : kAllFields)
        fields.texts[number] = "5000";
    monthTaxCommand(fields);
    // Pay, plan bonus and its tax, tax on the paid bonuses, months left and paid bonuses: the
    // command works on the month grid and the total alone.
    for (int number : {1, 26, 27, 30, 31, 32})
        QVERIFY2(fields.writes.count(number) == 0, qPrintable(QString::number(number)));
    for (int month = 1; month <= 12; ++month) {
        QCOMPARE(fields.writes.count(field::wage(month)), std::size_t(0)); // above 0: kept
        QCOMPARE(fields.writes[field::monthTax(month)], 1);
    }
    // 12 x 45, the tax on a wage of 5000 in each month.
    QCOMPARE(fields.text(field::kTotalTax), std::string("540"));
}

// P = 0, m = 12, S = 70000: twelve wages of 5000 (tax 45 each) and a bonus of
// 10000 (tax 300), so the plan's total is 840 and the month taxes alone 540.
void TestMonthTax::replacesPlanTotalByMonthTaxes() {
    test::MemoryFields fields;
    // Only the pay is typed. The months left and the paid bonuses stay unset and count as 12 and
    // 0, which is what gives twelve wages.
    fields.texts[field::kPay] = "70000";
    annualPlanCommand(fields);
    QCOMPARE(fields.text(field::kPlanBonus), std::string("10000"));
    QCOMPARE(fields.text(field::kPlanBonusTax), std::string("300"));
    QCOMPARE(fields.text(field::kTotalTax), std::string("840"));

    // Has to follow the plan, since it taxes the wages the plan has just put on the sheet.
    monthTaxCommand(fields);
    QCOMPARE(fieldTexts(fields, field::wage), twelve("5000"));
    QCOMPARE(fieldTexts(fields, field::monthTax), twelve("45"));
    // The plan's 840 less the 300 on the bonus. The bonus and its tax stay on the sheet, but the
    // total no longer includes them.
    QCOMPARE(fields.text(field::kTotalTax), std::string("540"));
    QCOMPARE(fields.text(field::kPlanBonus), std::string("10000"));
    QCOMPARE(fields.text(field::kPlanBonusTax), std::string("300"));
}

QTEST_APPLESS_MAIN(TestMonthTax)
#include "tst_month_tax_command.moc"
