#include "plan_program.h"

#include "core/cents_engine/monthly_row.h"
#include "core/cents_engine/optimal_split.h"
#include "core/window_engine/plan/annual_plan.h"
#include "core/window_engine/tax/bonus_tax.h"
#include "core/window_engine/tax/wage_tax.h"
#include "support/work_share.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <random>

using namespace tovanic;
using tovanic::cents::Cents;

class TestPayrollCents : public QObject {
    Q_OBJECT

  private slots:
    void rowsWorkedByHand_data();
    void rowsWorkedByHand();
    void centsFollowTheWindowsPlan();
};

void TestPayrollCents::rowsWorkedByHand_data() {
    QTest::addColumn<QByteArray>("pay");
    QTest::addColumn<QByteArray>("months");
    QTest::addColumn<QByteArray>("paid");
    // 月薪,多一分月数,多一分月税,月税,一次性奖金,奖金税,总税,已扣税,全按月薪总税,节税
    QTest::addColumn<QByteArray>("plan");

    // The plan: 6833.333... a month and a bonus of 18000. 82000 over 12 is
    // 6833.33 and 4 cents; both 6833.33 and 6833.34 are taxed 228.333/228.334.
    // 17999.99 would save nothing (539.9997 rounds to 540), so 18000 stays.
    // All wages: 8333.33 and 4 cents, 411.666/411.668 each.
    QTest::newRow("100000 over 12 months")
        << QByteArray("100000") << QByteArray("12") << QByteArray("0")
        << QByteArray("6833.33,4,228.33,228.33,18000.00,540.00,3279.96,0.00,4940.04,1660.08");
    // Wage bracket 2 (10 %) above 5000, the bonus at 3 %: 5000.04 is taxed
    // 45.004, 45.00, and a bonus of 0.13 0.0039, 0.00: 45.00, which no split
    // beats. 0.12 would leave 5000.05 at 45.005, 45.01; the window's 0.17
    // costs 0.0051, 0.01. All wages: 45.017.
    QTest::newRow("bonus of the window dearer by a cent")
        << QByteArray("5000.17") << QByteArray("1") << QByteArray("")
        << QByteArray("5000.04,0,45.00,45.00,0.13,0.00,45.00,0.00,45.02,0.02");
    // The window: 5000 and a bonus of 0.05, 45 a month, 540 in all. Wages of
    // 4999.83 are taxed 44.9949, 44.99: twelve of them 539.88, and the bonus
    // of 2.09 left 0.0627, 0.06.
    QTest::newRow("a bonus of 2.09 tunes twelve roundings")
        << QByteArray("60000.05") << QByteArray("12") << QByteArray("0")
        << QByteArray("4999.83,0,44.99,44.99,2.09,0.06,539.94,0.00,540.00,0.06");
    // As above, the bonus 10002.05 taxed 300.0615, 300.06. All wages: 5833.33
    // and 5 cents, 128.333/128.334 each.
    QTest::newRow("bonus of 10000 and 2.05")
        << QByteArray("70000.01") << QByteArray("12") << QByteArray("0")
        << QByteArray("4999.83,0,44.99,44.99,10002.05,300.06,839.94,0.00,1539.96,700.02");
    // All wages: 3500.83 and 2 cents; 3500.83 is taxed 0.0249, 0.02, and
    // 3500.84 0.0252, 0.03: 0.10. A bonus of 0.02 (0.0006, 0.00) leaves
    // 3500.83 for every month: 0.08.
    QTest::newRow("a bonus of 2 cents takes the cents off the months")
        << QByteArray("14003.34") << QByteArray("4") << QByteArray("0")
        << QByteArray("3500.83,0,0.02,0.02,0.02,0.00,0.08,0.00,0.10,0.02");
    // 108000 paid is the top of bonus bracket 3 (21045 withheld); the plan is
    // all wages, 8333.33 and 9 cents at 411.67. A bonus of 0.09 would be taxed
    // 25995.0225 - 21045.
    QTest::newRow("paid at the top of a bonus bracket, all wages")
        << QByteArray("100000.05") << QByteArray("12") << QByteArray("108000")
        << QByteArray("8333.33,9,411.67,411.67,0.00,0.00,4940.04,21045.00,4940.04,0.00");
    // Bracket 2: the window's wages of 8000 (345) and bonus 4000 (3295 on
    // 34000 less 2895 on 30000) cost 4540. Wages of 7999.94 are taxed 344.994,
    // 344.99, twelve of them 4139.88, and the bonus 4000.72 3295.072 - 2895,
    // 400.07: 4539.95.
    QTest::newRow("paid in bonus bracket 2")
        << QByteArray("100000") << QByteArray("12") << QByteArray("30000")
        << QByteArray("7999.94,0,344.99,344.99,4000.72,400.07,4539.95,2895.00,4940.04,400.09");
    // Bracket 3: wages 12666.69 at 25 %, 1286.6725, 1286.67, twelve 15440.04;
    // the bonus 47999.72 takes 60000 to 107999.72 at 20 %: 21044.944 -
    // 11445, 9599.94. All wages: 16666.66 and 8 cents at 2286.665/2286.6675.
    QTest::newRow("paid in bonus bracket 3")
        << QByteArray("200000") << QByteArray("12") << QByteArray("60000")
        << QByteArray(
               "12666.69,0,1286.67,1286.67,47999.72,9599.94,25039.98,11445.00,27440.04,2400.06");
    // Bracket 4: wages 38500.01 at 30 %, 7745.003, 7745.00; the bonus
    // 37999.88 at 25 %: 58494.97 on 237999.88 less 48995 on 200000. All
    // wages: 41666.66 and 8 cents at 8694.998/8695.001.
    QTest::newRow("paid in bonus bracket 4")
        << QByteArray("500000") << QByteArray("12") << QByteArray("200000")
        << QByteArray(
               "38500.01,0,7745.00,7745.00,37999.88,9499.97,102439.97,48995.00,104340.00,1900.03");
    // Bracket 5: wages 58500.01 at 35 %, 13745.0035, 13745.00; the bonus
    // 48999.94 at 30 %: 161944.982 on 548999.94 less 147245 on 500000. All
    // wages: 66666.66 and 4 cents at 16603.331/16603.3345.
    QTest::newRow("paid in bonus bracket 5")
        << QByteArray("400000") << QByteArray("6") << QByteArray("500000")
        << QByteArray("58500.01,0,13745.00,13745.00,48999.94,14699.98,97169.98,147245.00,99619.98,"
                      "2450.00");
    // Bracket 6: wage and bonus both at 35 %. The window's wages of 58500 and
    // bonus 98000 cost 199240; all wages, 12 roundings of 16603.333... down,
    // 199239.96. Wages of 66666.64 are taxed 16603.324, 16603.32, twelve
    // 199239.84, and the bonus 0.32 taxed 239495.112 - 239495, 0.11.
    QTest::newRow("paid in bonus bracket 6, wage and bonus at one rate")
        << QByteArray("800000") << QByteArray("12") << QByteArray("700000")
        << QByteArray("66666.64,0,16603.32,16603.32,0.32,0.11,199239.95,239495.00,199239.96,0.01");
    // Beyond 960000 a bonus costs 45%: all wages, 10000.00 and 10 cents at
    // 745/745.002. 436495 withheld on 1000000.
    QTest::newRow("paid beyond 960000")
        << QByteArray("120000.10") << QByteArray("12") << QByteArray("1000000")
        << QByteArray("10000.00,10,745.00,745.00,0.00,0.00,8940.00,436495.00,8940.00,0.00");
    QTest::newRow("no pay, 5000 paid")
        << QByteArray("0") << QByteArray("12") << QByteArray("5000")
        << QByteArray("0.00,0,0.00,0.00,0.00,0.00,0.00,150.00,0.00,0.00");
    QTest::newRow("no pay, nothing paid")
        << QByteArray("0.00") << QByteArray("1") << QByteArray("0")
        << QByteArray("0.00,0,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00");
}

void TestPayrollCents::rowsWorkedByHand() {
    QFETCH(QByteArray, pay);
    QFETCH(QByteArray, months);
    QFETCH(QByteArray, paid);
    QFETCH(QByteArray, plan);
    const QByteArray row = pay + ',' + months + ',' + paid;
    const PlanRun run =
        runPlan({"--quiet"}, "待发薪金,剩余月份数,已发一次性奖金总和\n" + row + '\n');
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(
        run.out,
        "待发薪金,剩余月份数,已发一次性奖金总和,月薪,多一分月数,多一分月税,月税,一次性奖金,奖金税,"
        "总税,已扣税,全按月薪总税,节税\n" +
            row + ',' + plan + '\n');
}

// The rule cents mode had before it searched every cent: the window's bonus
// to the nearest cent, or one cent less where that is cheaper.
cents::Split oldRule(Cents pay, int months, Cents paid) {
    const AnnualPlan plan = planFor(pay / 100.0, months, paid / 100.0);
    const Cents nearest = std::min(cents::nearestCent(plan.sheet->bonus), pay);
    const cents::Split at = cents::splitAt(cents::kSeptember2011, pay, months, paid, nearest);
    if (nearest == 0)
        return at;
    const cents::Split lower =
        cents::splitAt(cents::kSeptember2011, pay, months, paid, nearest - 1);
    return lower.total < at.total ? lower : at;
}

// On many generated rows: the cents add up, every month's tax is the one
// the row says, no row costs more than under the old rule or than all wages,
// and none less than the window's unrounded least by more than the rounding
// of m + 1 taxes.
void TestPayrollCents::centsFollowTheWindowsPlan() {
    std::mt19937_64 random(20110901);
    const Cents paidChoices[] = {0,        1800000,  5400000,  10800000, 42000000,
                                 66000000, 96000000, 96000001, 1,        200000000};
    int cheaper = 0;
    const cents::Rules &september2011 = *cents::findRules("2011-09");
    for (int i = 0; i < tovanic::test::sharedCount(30000); ++i) {
        // Pays spread evenly over the magnitudes from 1 cent to 10^7 yuan.
        const double magnitude = std::uniform_real_distribution<double>(0, 9)(random);
        const Cents pay = i % 50 == 0 ? 0 : static_cast<Cents>(std::pow(10.0, magnitude));
        const int months = static_cast<int>(random() % 12) + 1;
        Cents paid = paidChoices[random() % std::size(paidChoices)];
        if (random() % 2)
            paid = static_cast<Cents>(random() % 120000000);

        const cents::MonthlyRow row = cents::planMonthlyRow(september2011, pay, months, paid);
        const AnnualPlan plan = planFor(pay / 100.0, months, paid / 100.0);
        QVERIFY(plan.sheet);
        const QByteArray where = QByteArray::number(pay) + " cents over " +
                                 QByteArray::number(months) + " months, " +
                                 QByteArray::number(paid) + " cents paid";

        QVERIFY2(row.wage * months + row.centMoreMonths + row.bonus == pay, where);
        QVERIFY2(row.centMoreMonths >= 0 && row.centMoreMonths < months, where);
        QVERIFY2(std::abs(row.wageTax / 100.0 - *yuexinshui(row.wage / 100.0)) <= 0.0051, where);
        QVERIFY2(std::abs(row.centMoreWageTax / 100.0 -
                          *yuexinshui((row.wage + (row.centMoreMonths > 0)) / 100.0)) <= 0.0051,
                 where);
        QVERIFY2(std::abs(row.paidBonusTax / 100.0 - jiangjinshui(paid / 100.0)) <= 0.0051, where);
        const double addedTax =
            jiangjinshui((paid + row.bonus) / 100.0) - jiangjinshui(paid / 100.0);
        QVERIFY2(std::abs(row.bonusTax / 100.0 - addedTax) <= 0.0101, where);
        // What every month withholds adds up to the total.
        QVERIFY2(row.total == (months - row.centMoreMonths) * row.wageTax +
                                  row.centMoreMonths * row.centMoreWageTax + row.bonusTax,
                 where);

        const cents::Split old = oldRule(pay, months, paid);
        QVERIFY2(row.total <= old.total, where);
        cheaper += row.total < old.total;
        QVERIFY2(row.total >= plan.sheet->total * 100 - 2.5 - (months + 1) * 0.5 - 1e-6, where);
        QVERIFY2(row.saving == row.allWageTotal - row.total && row.saving >= 0, where);
        const double allWage = months * *yuexinshui(pay / 100.0 / months);
        QVERIFY2(std::abs(row.allWageTotal / 100.0 - allWage) <= months * 0.01 + 0.02, where);
    }
    // The search over every cent is cheaper than the old rule on many rows.
    QVERIFY(cheaper > 0);
}

QTEST_GUILESS_MAIN(TestPayrollCents)
#include "tst_payroll_cents.moc"
