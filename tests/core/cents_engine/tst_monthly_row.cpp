// The plan of a payroll row under monthly rules: where two bonuses cost the
// same least total, the rules' tie preference picks one, worked by hand.
#include "core/cents_engine/monthly_row.h"

#include <QtTest>

using namespace tovanic::cents;

class TestMonthlyRow : public QObject {
    Q_OBJECT

  private slots:
    void tieGoesByTheRules_data();
    void tieGoesByTheRules();
};

Q_DECLARE_METATYPE(TiePreference)

// 35200.01 over one month, nothing paid, September 2011's table. A bonus of
// 18000 (540, at 3 %) leaves 17200.01, taxed 13700.01 x 25 % - 1005 =
// 2420.0025, 2420.00: 2960.00. A cent less leaves 2420.005, 2420.01, with
// the bonus still at 540.00; lower bonuses, dearer before rounding, stay
// above 2960.00 after it. Above 18000 the bonus is taxed at 10 %, and the
// total before rounding falls as the wage leaves 25 % and 20 %, down to
// 2960.001 from 27200.01 (a wage of 8000.00 at 345.00, the bonus 2720.001 -
// 105, 2615.00) to 30200.01, where wage and bonus are both at 10 %. Two
// roundings take off less than a cent, so 2960.00 is the least total: 18000
// its smallest bonus, 27200.01 the bonus of the least total before rounding.
// The window plans 18000 (range 8 keeps the room of bracket 1 up to 17200 +
// 18000 + 0.1). All wages: 31700.01 x 25 % - 1005 = 6920.0025, 6920.00.
void TestMonthlyRow::tieGoesByTheRules_data() {
    QTest::addColumn<TiePreference>("tie");
    QTest::addColumn<qint64>("wage");
    QTest::addColumn<qint64>("wageTax");
    QTest::addColumn<qint64>("bonus");
    QTest::addColumn<qint64>("bonusTax");
    QTest::newRow("the window's plan") << TiePreference::WindowPlan << qint64(1720001)
                                       << qint64(242000) << qint64(1800000) << qint64(54000);
    QTest::newRow("the unrounded optimum") << TiePreference::UnroundedOptimum << qint64(800000)
                                           << qint64(34500) << qint64(2720001) << qint64(261500);
}

void TestMonthlyRow::tieGoesByTheRules() {
    QFETCH(TiePreference, tie);
    QFETCH(qint64, wage);
    QFETCH(qint64, wageTax);
    QFETCH(qint64, bonus);
    QFETCH(qint64, bonusTax);
    Rules rules = *findRules("2011-09");
    rules.tie = tie;
    const MonthlyRow row = planMonthlyRow(rules, 3520001, 1, 0);
    QCOMPARE(row.wage, wage);
    QCOMPARE(row.centMoreMonths, 0);
    QCOMPARE(row.wageTax, wageTax);
    QCOMPARE(row.centMoreWageTax, wageTax);
    QCOMPARE(row.bonus, bonus);
    QCOMPARE(row.bonusTax, bonusTax);
    QCOMPARE(row.total, Cents(296000));
    QCOMPARE(row.paidBonusTax, Cents(0));
    QCOMPARE(row.allWageTotal, Cents(692000));
    QCOMPARE(row.saving, Cents(396000));
}

QTEST_APPLESS_MAIN(TestMonthlyRow)
#include "tst_monthly_row.moc"
