// The two engines state the table of September 2011 each on its own: the
// window's in doubles, as wage and bonus brackets, and the exact one in
// cents, as the taxable amount's brackets and the allowance. Both against the
// notice, bracket by bracket, so that they stay the same table.
#include "core/cents_engine/schedule.h"
#include "core/window_engine/tax/brackets_2011.h"

#include <QtTest>

#include <iterator>
#include <limits>

namespace cents = tovanic::cents;
namespace window = tovanic;

// Seven brackets on either side, the window's wage brackets with bracket 0
// below the allowance before them, and one allowance of 3500 a month.
static_assert(std::size(cents::kBracketsSeptember2011) == 7);
static_assert(cents::kBracketsSeptember2011[6].upper == cents::kNoUpper);
static_assert(window::kWageBrackets.size() == 8 && window::kTopWageBracket == 7);
static_assert(window::kBonusBrackets.size() == 7 && window::kTopBonusBracket == 7);
static_assert(cents::kSeptember2011.monthlyAllowance == 350000);
static_assert(window::kMonthlyAllowance == 3500);

namespace {

constexpr double kNoBound = std::numeric_limits<double>::infinity();

// Both doubles, to the last bit, for a failure to show.
QByteArray both(double actual, double expected) {
    return QByteArray::number(actual, 'g', 17) + " against " +
           QByteArray::number(expected, 'g', 17);
}

} // namespace

class TestTables2011 : public QObject {
    Q_OBJECT

  private slots:
    void untaxedBelowTheAllowance();
    void bracketByBracket_data();
    void bracketByBracket();
};

// The window's wage bracket 0 is the allowance: wages up to 3500 untaxed.
void TestTables2011::untaxedBelowTheAllowance() {
    const window::Bracket &untaxed = window::kWageBrackets[0];
    QVERIFY2(untaxed.lower == 0, both(untaxed.lower, 0));
    QVERIFY2(untaxed.upper == 3500, both(untaxed.upper, 3500));
    QVERIFY2(untaxed.rate == 0, both(untaxed.rate, 0));
    QVERIFY2(untaxed.quickDeduction == 0, both(untaxed.quickDeduction, 0));
}

// The notice: taxable monthly income up to 1500 at 3 %, 4500 at 10 %, 9000
// at 20 %, 35000 at 25 %, 55000 at 30 %, 80000 at 35 %, above at 45 %, quick
// deductions 0, 105, 555, 1005, 2755, 5505, 13505. A wage bound is 3500 more,
// a bonus bound twelve times the taxable one; a bracket starts where the one
// below ends.
void TestTables2011::bracketByBracket_data() {
    QTest::addColumn<int>("bracket");
    QTest::addColumn<qint64>("taxableUpperCents");
    QTest::addColumn<int>("percent");
    QTest::addColumn<qint64>("deductionCents");
    QTest::addColumn<double>("wageLower");
    QTest::addColumn<double>("wageUpper");
    QTest::addColumn<double>("bonusLower");
    QTest::addColumn<double>("bonusUpper");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("deduction");
    // clang-format off
    QTest::newRow("1: to 1500 at 3 %")
        << 1 << qint64(150000) << 3 << qint64(0)
        << 3500.0 << 5000.0 << 0.0 << 18000.0 << 0.03 << 0.0;
    QTest::newRow("2: to 4500 at 10 %")
        << 2 << qint64(450000) << 10 << qint64(10500)
        << 5000.0 << 8000.0 << 18000.0 << 54000.0 << 0.1 << 105.0;
    QTest::newRow("3: to 9000 at 20 %")
        << 3 << qint64(900000) << 20 << qint64(55500)
        << 8000.0 << 12500.0 << 54000.0 << 108000.0 << 0.2 << 555.0;
    QTest::newRow("4: to 35000 at 25 %")
        << 4 << qint64(3500000) << 25 << qint64(100500)
        << 12500.0 << 38500.0 << 108000.0 << 420000.0 << 0.25 << 1005.0;
    QTest::newRow("5: to 55000 at 30 %")
        << 5 << qint64(5500000) << 30 << qint64(275500)
        << 38500.0 << 58500.0 << 420000.0 << 660000.0 << 0.3 << 2755.0;
    QTest::newRow("6: to 80000 at 35 %")
        << 6 << qint64(8000000) << 35 << qint64(550500)
        << 58500.0 << 83500.0 << 660000.0 << 960000.0 << 0.35 << 5505.0;
    QTest::newRow("7: above 80000 at 45 %")
        << 7 << qint64(cents::kNoUpper) << 45 << qint64(1350500)
        << 83500.0 << kNoBound << 960000.0 << kNoBound << 0.45 << 13505.0;
    // clang-format on
}

void TestTables2011::bracketByBracket() {
    QFETCH(int, bracket);
    QFETCH(qint64, taxableUpperCents);
    QFETCH(int, percent);
    QFETCH(qint64, deductionCents);
    QFETCH(double, wageLower);
    QFETCH(double, wageUpper);
    QFETCH(double, bonusLower);
    QFETCH(double, bonusUpper);
    QFETCH(double, rate);
    QFETCH(double, deduction);

    const cents::Bracket &exact = cents::kSeptember2011.brackets[bracket - 1];
    QCOMPARE(exact.upper, taxableUpperCents);
    QCOMPARE(exact.percent, percent);
    QCOMPARE(exact.quickDeduction, deductionCents);

    const window::Bracket &wage = window::kWageBrackets[bracket];
    QVERIFY2(wage.lower == wageLower, both(wage.lower, wageLower));
    QVERIFY2(wage.upper == wageUpper, both(wage.upper, wageUpper));
    QVERIFY2(wage.rate == rate, both(wage.rate, rate));
    QVERIFY2(wage.quickDeduction == deduction, both(wage.quickDeduction, deduction));

    const window::Bracket &bonus = window::bonusBracketRow(bracket);
    QVERIFY2(bonus.lower == bonusLower, both(bonus.lower, bonusLower));
    QVERIFY2(bonus.upper == bonusUpper, both(bonus.upper, bonusUpper));
    QVERIFY2(bonus.rate == rate, both(bonus.rate, rate));
    QVERIFY2(bonus.quickDeduction == deduction, both(bonus.quickDeduction, deduction));
}

QTEST_APPLESS_MAIN(TestTables2011)
#include "tst_tables_2011.moc"
