#include "plan_program.h"

#include "core/plan/annual_plan.h"
#include "core/tax/bonus_tax.h"
#include "core/tax/wage_tax.h"
#include "payroll/cents.h"

#include <QtTest>

#include <cmath>
#include <random>

using namespace tovanic;
using namespace tovanic::payroll;

class TestPayrollCents : public QObject {
    Q_OBJECT

  private slots:
    void wageTaxIsRoundedHalfUpToTheCent_data();
    void wageTaxIsRoundedHalfUpToTheCent();
    void bonusTaxIsRoundedHalfUpToTheCent_data();
    void bonusTaxIsRoundedHalfUpToTheCent();
    void nearestCentOfTheExactDouble_data();
    void nearestCentOfTheExactDouble();
    void rowsWorkedByHand_data();
    void rowsWorkedByHand();
    void centsFollowTheWindowsPlan();
};

void TestPayrollCents::wageTaxIsRoundedHalfUpToTheCent_data() {
    QTest::addColumn<qint64>("wage");
    QTest::addColumn<qint64>("tax");
    // Exact tax in yuan in the comment: (wage - 3500) x rate - deduction.
    QTest::newRow("0") << qint64(0) << qint64(0);
    QTest::newRow("3500") << qint64(350000) << qint64(0);
    QTest::newRow("3500.01: 0.0003") << qint64(350001) << qint64(0);
    QTest::newRow("3500.17: 0.0051") << qint64(350017) << qint64(1);
    QTest::newRow("3500.83: 0.0249") << qint64(350083) << qint64(2);
    QTest::newRow("3500.84: 0.0252") << qint64(350084) << qint64(3);
    QTest::newRow("5000: 45") << qint64(500000) << qint64(4500);
    QTest::newRow("5000.01: 45.001") << qint64(500001) << qint64(4500);
    QTest::newRow("5000.05: 45.005 rounds up") << qint64(500005) << qint64(4501);
    QTest::newRow("8000: 345") << qint64(800000) << qint64(34500);
    QTest::newRow("12666.66: 1286.665 rounds up") << qint64(1266666) << qint64(128667);
    QTest::newRow("38500.01: 7745.003") << qint64(3850001) << qint64(774500);
    QTest::newRow("83500: 22495") << qint64(8350000) << qint64(2249500);
    QTest::newRow("83501: 22495.45") << qint64(8350100) << qint64(2249545);
    QTest::newRow("100000: 29920") << qint64(10000000) << qint64(2992000);
}

void TestPayrollCents::wageTaxIsRoundedHalfUpToTheCent() {
    QFETCH(qint64, wage);
    QFETCH(qint64, tax);
    QCOMPARE(wageTaxCents(wage), tax);
}

void TestPayrollCents::bonusTaxIsRoundedHalfUpToTheCent_data() {
    QTest::addColumn<qint64>("bonus");
    QTest::addColumn<qint64>("tax");
    // Exact tax in yuan in the comment: bonus x rate - deduction.
    QTest::newRow("0") << qint64(0) << qint64(0);
    QTest::newRow("0.16: 0.0048") << qint64(16) << qint64(0);
    QTest::newRow("0.17: 0.0051") << qint64(17) << qint64(1);
    QTest::newRow("16.50: 0.495 rounds up") << qint64(1650) << qint64(50);
    QTest::newRow("18000: 540") << qint64(1800000) << qint64(54000);
    QTest::newRow("18000.01: 1695.001") << qint64(1800001) << qint64(169500);
    QTest::newRow("54000: 5295") << qint64(5400000) << qint64(529500);
    QTest::newRow("54000.05: 10245.01") << qint64(5400005) << qint64(1024501);
    QTest::newRow("108000: 21045") << qint64(10800000) << qint64(2104500);
    QTest::newRow("108000.09: 25995.0225") << qint64(10800009) << qint64(2599502);
    QTest::newRow("960000: 330495") << qint64(96000000) << qint64(33049500);
    QTest::newRow("960001: 418495.45") << qint64(96000100) << qint64(41849545);
    QTest::newRow("1000000: 436495") << qint64(100000000) << qint64(43649500);
}

void TestPayrollCents::bonusTaxIsRoundedHalfUpToTheCent() {
    QFETCH(qint64, bonus);
    QFETCH(qint64, tax);
    QCOMPARE(bonusTaxCents(bonus), tax);
}

void TestPayrollCents::nearestCentOfTheExactDouble_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<qint64>("cents");
    // The double nearest to 0.015 is 0.01499999999999999944...: one cent,
    // although 0.015 * 100 in doubles is exactly 1.5.
    QTest::newRow("0.015") << 0.015 << qint64(1);
    QTest::newRow("0.105") << 0.105 << qint64(10);
    QTest::newRow("2.675") << 2.675 << qint64(267);
    QTest::newRow("17999.995") << 17999.995 << qint64(1799999);
    // 0.005 is 0.00500000000000000010...: just above half a cent.
    QTest::newRow("0.005") << 0.005 << qint64(1);
    QTest::newRow("0.125, half a cent exactly, up") << 0.125 << qint64(13);
    QTest::newRow("100000.125, up") << 100000.125 << qint64(10000013);
    QTest::newRow("4000.07 from 100000.07 - 96000") << (100000.07 - 96000) << qint64(400007);
    QTest::newRow("0.05 from 60000.05 - 60000") << (60000.05 - 60000) << qint64(5);
    QTest::newRow("18000") << 18000.0 << qint64(1800000);
    QTest::newRow("2^40 yuan") << std::ldexp(1.0, 40) << qint64(109951162777600);
    QTest::newRow("tiny") << 1e-300 << qint64(0);
    QTest::newRow("0") << 0.0 << qint64(0);
    QTest::newRow("negative") << -3.0 << qint64(0);
}

void TestPayrollCents::nearestCentOfTheExactDouble() {
    QFETCH(double, amount);
    QFETCH(qint64, cents);
    QCOMPARE(nearestCent(amount), cents);
}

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
    // The plan: 5000 and a bonus of 0.17000000000007276. 0.17 is taxed 0.0051,
    // 0.01; one cent less is taxed 0.0048, 0.00, and the wage 5000.01 still
    // 45.001, 45.00. All wages: 45.017.
    QTest::newRow("bonus not whole cents, one cent less is cheaper")
        << QByteArray("5000.17") << QByteArray("1") << QByteArray("")
        << QByteArray("5000.01,0,45.00,45.00,0.16,0.00,45.00,0.00,45.02,0.02");
    // The plan: 5000 and a bonus of 0.04999999999927240; to the nearest cent 0.05.
    // All wages: 5000.00 and 5 cents, 45.00 each.
    QTest::newRow("bonus just under a whole cent")
        << QByteArray("60000.05") << QByteArray("12") << QByteArray("0")
        << QByteArray("5000.00,0,45.00,45.00,0.05,0.00,540.00,0.00,540.00,0.00");
    // The plan: 5000 and a bonus of 10000.0100000000020; its tax 300.0003.
    // All wages: 5833.33 and 5 cents, 128.333/128.334 each.
    QTest::newRow("bonus just over a whole cent")
        << QByteArray("70000.01") << QByteArray("12") << QByteArray("0")
        << QByteArray("5000.00,0,45.00,45.00,10000.01,300.00,840.00,0.00,1539.96,699.96");
    // All wages: 3500.83 and 2 cents; 3500.83 is taxed 0.0249, 0.02, and
    // 3500.84 0.0252, 0.03.
    QTest::newRow("all wages, remainder cents taxed more")
        << QByteArray("14003.34") << QByteArray("4") << QByteArray("0")
        << QByteArray("3500.83,2,0.03,0.02,0.00,0.00,0.10,0.00,0.10,0.00");
    // 108000 paid is the top of bonus bracket 3 (21045 withheld); the plan is
    // all wages, 8333.33 and 9 cents at 411.67. A bonus of 0.09 would be taxed
    // 25995.0225 - 21045.
    QTest::newRow("paid at the top of a bonus bracket, all wages")
        << QByteArray("100000.05") << QByteArray("12") << QByteArray("108000")
        << QByteArray("8333.33,9,411.67,411.67,0.00,0.00,4940.04,21045.00,4940.04,0.00");
    // Bracket 2: wages at 8000 (345), the bonus 4000 fills its room at 10%:
    // 3295 on 34000 less 2895 on 30000.
    QTest::newRow("paid in bonus bracket 2")
        << QByteArray("100000") << QByteArray("12") << QByteArray("30000")
        << QByteArray("8000.00,0,345.00,345.00,4000.00,400.00,4540.00,2895.00,4940.04,400.04");
    // Bracket 3: the bonus 48000 takes 60000 to 108000 at 20% (21045 - 11445),
    // the wages 152000 / 12, 12666.66 and 8 cents at 1286.665/1286.6675.
    // All wages: 16666.66 and 8 cents at 2286.665/2286.6675.
    QTest::newRow("paid in bonus bracket 3")
        << QByteArray("200000") << QByteArray("12") << QByteArray("60000")
        << QByteArray("12666.66,8,1286.67,1286.67,48000.00,9600.00,25040.04,11445.00,27440.04,2400.00");
    // Bracket 4: wages at 38500 (7745), the bonus 38000 at 25%: 58495 on
    // 238000 less 48995 on 200000. All wages: 41666.66 and 8 cents at
    // 8694.998/8695.001.
    QTest::newRow("paid in bonus bracket 4")
        << QByteArray("500000") << QByteArray("12") << QByteArray("200000")
        << QByteArray("38500.00,0,7745.00,7745.00,38000.00,9500.00,102440.00,48995.00,104340.00,1900.00");
    // Bracket 5: wages at 58500 (13745), the bonus 49000 at 30%: 161945 on
    // 549000 less 147245 on 500000. All wages: 66666.66 and 4 cents at
    // 16603.331/16603.3345.
    QTest::newRow("paid in bonus bracket 5")
        << QByteArray("400000") << QByteArray("6") << QByteArray("500000")
        << QByteArray("58500.00,0,13745.00,13745.00,49000.00,14700.00,97170.00,147245.00,99619.98,2449.98");
    // Bracket 6: wages at 58500, the bonus 98000 at 35%: 273795 on 798000 less
    // 239495 on 700000. All wages cost the same in exact amounts (35% either
    // way), but 12 roundings of 16603.333... down make them 4 cents cheaper.
    QTest::newRow("paid in bonus bracket 6, saving below 0")
        << QByteArray("800000") << QByteArray("12") << QByteArray("700000")
        << QByteArray("58500.00,0,13745.00,13745.00,98000.00,34300.00,199240.00,239495.00,199239.96,-0.04");
    // Beyond 960000 a bonus costs 45%: all wages, 10000.00 and 10 cents at
    // 745/745.002. 436495 withheld on 1000000.
    QTest::newRow("paid beyond 960000")
        << QByteArray("120000.10") << QByteArray("12") << QByteArray("1000000")
        << QByteArray("10000.00,10,745.00,745.00,0.00,0.00,8940.00,436495.00,8940.00,0.00");
    QTest::newRow("no pay, 5000 paid") << QByteArray("0") << QByteArray("12") << QByteArray("5000")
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
    QCOMPARE(run.out,
             "待发薪金,剩余月份数,已发一次性奖金总和,月薪,多一分月数,多一分月税,月税,一次性奖金,奖金税,"
             "总税,已扣税,全按月薪总税,节税\n" +
                 row + ',' + plan + '\n');
}

// On many generated rows, every cents column is within the rounding of what
// the window's unrounded plan and tax rules give, and the cents add up.
void TestPayrollCents::centsFollowTheWindowsPlan() {
    std::mt19937_64 random(20110901);
    const Cents paidChoices[] = {0,        1800000,  5400000,  10800000, 42000000,
                                 66000000, 96000000, 96000001, 1,        200000000};
    for (int i = 0; i < 30000; ++i) {
        // Pays spread evenly over the magnitudes from 1 cent to 10^7 yuan.
        const double magnitude = std::uniform_real_distribution<double>(0, 9)(random);
        const Cents pay = i % 50 == 0 ? 0 : static_cast<Cents>(std::pow(10.0, magnitude));
        const int months = static_cast<int>(random() % 12) + 1;
        Cents paid = paidChoices[random() % std::size(paidChoices)];
        if (random() % 2)
            paid = static_cast<Cents>(random() % 120000000);

        const auto row = planInCents(pay, months, paid);
        QVERIFY(row);
        const AnnualPlan plan = planFor(pay / 100.0, months, paid / 100.0);
        QVERIFY(plan.sheet);
        const QByteArray where = QByteArray::number(pay) + " cents over " +
                                 QByteArray::number(months) + " months, " +
                                 QByteArray::number(paid) + " cents paid";

        QVERIFY2(row->wage * months + row->centMoreMonths + row->bonus == pay, where);
        QVERIFY2(row->centMoreMonths >= 0 && row->centMoreMonths < months, where);
        QVERIFY2(row->bonus >= 0 && std::abs(row->bonus / 100.0 - plan.sheet->bonus) < 0.0151,
                 where);
        QVERIFY2(std::abs(row->wageTax / 100.0 - *yuexinshui(row->wage / 100.0)) <= 0.0051, where);
        QVERIFY2(std::abs(row->paidBonusTax / 100.0 - jiangjinshui(paid / 100.0)) <= 0.0051, where);
        const double addedTax =
            jiangjinshui((paid + row->bonus) / 100.0) - jiangjinshui(paid / 100.0);
        QVERIFY2(std::abs(row->bonusTax / 100.0 - addedTax) <= 0.0101, where);
        // Each month's wage is within a cent of the plan's, each tax within
        // half a cent of exact, and the bonus moves at most 1.5 cents.
        const double slack = months * 0.01 + 0.02;
        QVERIFY2(std::abs(row->total / 100.0 - plan.sheet->total) <= slack, where);
        const double allWage = months * *yuexinshui(pay / 100.0 / months);
        QVERIFY2(std::abs(row->allWageTotal / 100.0 - allWage) <= slack, where);
        QVERIFY2(row->saving == row->allWageTotal - row->total, where);
    }
}

QTEST_GUILESS_MAIN(TestPayrollCents)
#include "tst_payroll_cents.moc"
