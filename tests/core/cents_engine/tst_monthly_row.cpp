// The plan of a payroll row under monthly rules: where two bonuses cost the
// same least total, the rules' tie preference picks one, worked by hand; and
// where no wage is taxed, all wages.
#include "core/cents_engine/monthly_row.h"
#include "core/cents_engine/optimal_split.h"
#include "core/window_engine/plan/annual_plan.h"
#include "support/notice_tables.h"

#include <QtTest>

#include <random>
#include <span>
#include <vector>

using namespace tovanic::cents;

class TestMonthlyRow : public QObject {
    Q_OBJECT

  private slots:
    void tieGoesByTheRules_data();
    void tieGoesByTheRules();
    void untaxedPayIsAllWages_data();
    void untaxedPayIsAllWages();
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

void TestMonthlyRow::untaxedPayIsAllWages_data() {
    QTest::addColumn<QString>("rules");
    QTest::addColumn<qint64>("allowance"); // cents a month
    QTest::addColumn<int>("table");        // 0: March 2008, 1: September 2011, 2: October 2018
    QTest::newRow("2008-03") << QString("2008-03") << qint64(200000) << 0;
    QTest::newRow("2011-09") << QString("2011-09") << qint64(350000) << 1;
    QTest::newRow("2018-10") << QString("2018-10") << qint64(500000) << 2;
}

// Up to the allowance a month every wage is untaxed: all wages cost nothing,
// and so does any bonus too small to add a cent of bonus tax. Both
// preferences take none: the window plans no bonus there, and before
// rounding every cent of bonus costs its rate. Pays up to m x allowance and
// on it, bonuses paid before anywhere and on the bonus bounds.
void TestMonthlyRow::untaxedPayIsAllWages() {
    QFETCH(QString, rules);
    QFETCH(qint64, allowance);
    QFETCH(int, table);
    namespace notice = tovanic::test::notice;
    const std::span<const notice::Row> rows[] = {notice::kMarch2008, notice::kSeptember2011,
                                                 notice::kOctober2018};
    const Rules &planned = *findRules(rules.toStdString());
    std::mt19937_64 random(20110901);
    std::vector<Cents> paids = {0, 1, 1234567};
    for (const notice::Row &row : rows[table])
        for (Cents nudge : {-1, 0, 1})
            if (row.upper >= 0)
                paids.push_back(row.upper * 1200 + nudge);
    for (int m = 1; m <= 12; ++m) {
        const Cents top = m * allowance;
        for (const Cents P : paids) {
            for (const Cents S : {Cents(0), Cents(1), top - 1, top, Cents(random() % top)}) {
                const QByteArray where = rules.toUtf8() + ": S " + QByteArray::number(S) + ", m " +
                                         QByteArray::number(m) + ", P " + QByteArray::number(P);
                if (planned.tie == TiePreference::WindowPlan) {
                    const std::optional<double> bonus = tovanic::planBonus(
                        static_cast<double>(S) / 100.0, m, static_cast<double>(P) / 100.0);
                    QVERIFY2(bonus && *bonus == 0.0, where);
                } else {
                    QVERIFY2(unroundedOptimumBonus(planned.monthly, S, m, P) == 0, where);
                }
                const MonthlyRow row = planMonthlyRow(planned, S, m, P);
                QVERIFY2(row.wage == S / m && row.centMoreMonths == S % m, where);
                QVERIFY2(row.wageTax == 0 && row.centMoreWageTax == 0, where);
                QVERIFY2(row.bonus == 0 && row.bonusTax == 0 && row.total == 0, where);
                QVERIFY2(row.paidBonusTax == notice::cents(notice::exactTax(rows[table], P, 12)),
                         where);
                QVERIFY2(row.allWageTotal == 0 && row.saving == 0, where);
            }
        }
    }
}

QTEST_APPLESS_MAIN(TestMonthlyRow)
#include "tst_monthly_row.moc"
