// The plan of the monthly schedules of March 2008 and October 2018 against a
// brute force over every cent of the bonus with tax tables of the test's own:
// the least total, and on a tie the bonus of the least total before rounding.
#include "core/cents_engine/optimal_split.h"
#include "core/cents_engine/schedules.h"
#include "support/notice_tables.h"
#include "support/split_cases.h"
#include "support/work_share.h"

#include <QtTest>

#include <span>
#include <vector>

using namespace tovanic::cents;

namespace oracle {

using tovanic::test::notice::cents;
using tovanic::test::notice::Row;
constexpr const auto &kMarch2008 = tovanic::test::notice::kMarch2008;
constexpr const auto &kOctober2018 = tovanic::test::notice::kOctober2018;

struct Table {
    std::span<const Row> rows;
    long long allowance; // cents
};

long long exact(const Table &table, long long amount, long long scale) {
    return tovanic::test::notice::exactTax(table.rows, amount, scale);
}

long long wageTax(const Table &table, long long wage) {
    return cents(exact(table, wage - table.allowance, 1));
}

long long bonusTax(const Table &table, long long bonus) {
    return cents(exact(table, bonus, 12));
}

struct Least {
    long long total = -1;
    long long smallest = -1;  // the smallest bonus of that total
    long long unrounded = -1; // the smallest bonus of the least unrounded total
    long long unroundedTotal = -1;
};

// Every bonus from 0 to S cents; q and r, and the rows of the bonus and of
// the months' mean wage, follow b as it grows.
Least scan(const Table &table, long long S, int m, long long P) {
    const long long paidTax = bonusTax(table, P);
    const long long paidExact = exact(table, P, 12);
    long long q = S / m;
    long long r = S % m;
    long long wq = wageTax(table, q), wq1 = wageTax(table, q + 1);
    const auto bound = [&](std::size_t i) { return table.rows[i].upper; };
    std::size_t bonusRow = 0;
    std::size_t wageRow = table.rows.size() - 1;
    Least least;
    for (long long b = 0; b <= S; ++b) {
        const long long B = P + b;
        while (bound(bonusRow) >= 0 && B > bound(bonusRow) * 1200)
            ++bonusRow;
        const Row &br = table.rows[bonusRow];
        const long long bonusExact = B <= 0 ? 0 : B * br.percent - br.deduction * 10000;
        const long long total = (m - r) * wq + r * wq1 + cents(bonusExact) - paidTax;
        if (least.total < 0 || total < least.total) {
            least.total = total;
            least.smallest = b;
        }
        const long long taxable = S - b - m * table.allowance;
        while (wageRow > 0 && taxable <= bound(wageRow - 1) * 100 * m)
            --wageRow;
        const Row &wr = table.rows[wageRow];
        const long long wagesExact =
            taxable <= 0 ? 0 : taxable * wr.percent - m * wr.deduction * 10000;
        const long long unrounded = wagesExact + bonusExact - paidExact;
        if (least.unrounded < 0 || unrounded < least.unroundedTotal) {
            least.unroundedTotal = unrounded;
            least.unrounded = b;
        }
        if (r > 0) {
            --r;
        } else if (q > 0) {
            --q;
            r = m - 1;
            wq1 = wq;
            wq = wageTax(table, q);
        }
    }
    return least;
}

} // namespace oracle

class TestMonthlyPlan : public QObject {
    Q_OBJECT

  private slots:
    void workedByHand_data();
    void workedByHand();
    void everyCent_data();
    void everyCent();
    void everyCentOnAndAroundTheBounds_data();
    void everyCentOnAndAroundTheBounds();
};

Q_DECLARE_METATYPE(const Schedule *)

void TestMonthlyPlan::workedByHand_data() {
    QTest::addColumn<const Schedule *>("schedule");
    QTest::addColumn<qint64>("pay");
    QTest::addColumn<int>("months");
    QTest::addColumn<qint64>("paid");
    QTest::addColumn<qint64>("smallest"); // the smallest bonus of the least total
    QTest::addColumn<qint64>("bonus");
    QTest::addColumn<qint64>("total");
    // 12 x 10000.03 and 36000: each month 5000.03 x 10 % - 210 = 290.003,
    // 290.00; the bonus 1080: 4560.00. Up to 12 cents less bonus put one
    // more cent on as many months (290.004, still 290.00) and leave the
    // bonus's tax at 1080.00 (35999.88 x 3 % = 1079.9964): 35999.96 costs
    // the same. A cent of tax off the bonus takes 17 cents (1079.9949),
    // which put a second cent on 5 months at 290.005, 290.01. Before
    // rounding every cent moved to the months costs 10 % less 3 %, and a
    // cent more bonus crosses 36000: 36000.00 is the plan.
    QTest::newRow("2018-10 156000.36 over 12: 36000.00, not 35999.96")
        << &kOctober2018 << qint64(15600036) << 12 << qint64(0) << qint64(3599988)
        << qint64(3600000) << qint64(456000);
    // 12 x 3000.04 and 6000: each month 1000.04 x 10 % - 25 = 75.004,
    // 75.00; the bonus 6000 x 5 % = 300: 1200.00. A cent less bonus lifts a
    // month to 75.005, 75.01; 11 cents take a cent off the bonus (299.9945)
    // and add 11 to the months. 6000 alone costs the least.
    QTest::newRow("2008-03 42000.48 over 12: 6000, the bound")
        << &kMarch2008 << qint64(4200048) << 12 << qint64(0) << qint64(600000) << qint64(600000)
        << qint64(120000);
    // 2500 in one month: 25 on the wage at 5 %; a bonus also pays 5 %, the
    // same before rounding for every bonus up to 500, and no rounding of
    // two amounts can save a whole cent: 0.
    QTest::newRow("2008-03 2500 in one month") << &kMarch2008 << qint64(250000) << 1 << qint64(0)
                                               << qint64(0) << qint64(0) << qint64(2500);
    // Nothing to pay but a bonus paid before.
    QTest::newRow("2018-10 nothing to pay") << &kOctober2018 << qint64(0) << 6 << qint64(3600000)
                                            << qint64(0) << qint64(0) << qint64(0);
}

void TestMonthlyPlan::workedByHand() {
    QFETCH(const Schedule *, schedule);
    QFETCH(qint64, pay);
    QFETCH(int, months);
    QFETCH(qint64, paid);
    QFETCH(qint64, smallest);
    QFETCH(qint64, bonus);
    QFETCH(qint64, total);
    const Split least = optimalSplit(*schedule, pay, months, paid);
    QCOMPARE(least.bonus, smallest);
    QCOMPARE(least.total, total);
    QCOMPARE(unroundedOptimumBonus(*schedule, pay, months, paid), bonus);
    const Split plan = planMonthly(*schedule, pay, months, paid);
    QCOMPARE(plan.bonus, bonus);
    QCOMPARE(plan.total, total);
}

namespace {

struct Kind {
    const Schedule *schedule;
    oracle::Table table;
    std::vector<long long> wageBounds;  // cents: allowance, allowance + each bound
    std::vector<long long> bonusBounds; // cents: 0 and 12 x each bound
};

Kind kindOf(const Schedule *schedule, std::span<const oracle::Row> rows, long long allowance) {
    Kind kind{schedule, {rows, allowance}, {allowance}, {0}};
    for (const oracle::Row &row : rows) {
        if (row.upper < 0)
            continue;
        kind.wageBounds.push_back(allowance + row.upper * 100);
        kind.bonusBounds.push_back(row.upper * 1200);
    }
    return kind;
}

const Kind &kind(int which) {
    static const Kind march2008 = kindOf(&kMarch2008, oracle::kMarch2008, 200000);
    static const Kind october2018 = kindOf(&kOctober2018, oracle::kOctober2018, 500000);
    return which == 0 ? march2008 : october2018;
}

// The plan against the scan.
void check(const Kind &kind, long long S, int m, long long P) {
    const oracle::Least least = oracle::scan(kind.table, S, m, P);
    const QByteArray where = "S " + QByteArray::number(S) + ", m " + QByteArray::number(m) +
                             ", P " + QByteArray::number(P);
    const Cents unrounded = unroundedOptimumBonus(*kind.schedule, S, m, P);
    QVERIFY2(unrounded == least.unrounded, where + ": unrounded optimum " +
                                               QByteArray::number(unrounded) + ", scan " +
                                               QByteArray::number(least.unrounded));
    const Split plan = planMonthly(*kind.schedule, S, m, P);
    QVERIFY2(plan.total == least.total, where + ": total " + QByteArray::number(plan.total) +
                                            ", least " + QByteArray::number(least.total));
    // The unrounded optimum where it costs the least, else the smallest.
    const long long rest = S - least.unrounded;
    const long long atUnrounded = (m - rest % m) * oracle::wageTax(kind.table, rest / m) +
                                  (rest % m) * oracle::wageTax(kind.table, rest / m + 1) +
                                  oracle::bonusTax(kind.table, P + least.unrounded) -
                                  oracle::bonusTax(kind.table, P);
    const long long expected = atUnrounded == least.total ? least.unrounded : least.smallest;
    QVERIFY2(plan.bonus == expected, where + ": bonus " + QByteArray::number(plan.bonus) +
                                         ", expected " + QByteArray::number(expected));
    const Split plain = optimalSplit(*kind.schedule, S, m, P);
    QVERIFY2(plain.bonus == least.smallest && plain.total == least.total, where);
}

using Case = tovanic::test::SplitCase;

std::vector<Case> generated(const Kind &kind, std::uint64_t seed, int count, long long most) {
    return tovanic::test::generatedSplitCases(
        {kind.wageBounds, kind.bonusBounds, kind.bonusBounds, 10000000}, seed, count, most);
}

} // namespace

void TestMonthlyPlan::everyCent_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("2008-03") << 0;
    QTest::newRow("2018-10") << 1;
}

// Every number of months, pay to 30000 yuan.
void TestMonthlyPlan::everyCent() {
    QFETCH(int, which);
    for (const Case &c :
         generated(kind(which), 20190101 + which, tovanic::test::sharedCount(300), 3000000))
        check(kind(which), c.S, c.m, c.P);
}

void TestMonthlyPlan::everyCentOnAndAroundTheBounds_data() {
    everyCent_data();
}

// P on or a cent either side of a bonus bound, and S where the months' wage
// or P + S sits on a bound or a cent either side: one case in four.
void TestMonthlyPlan::everyCentOnAndAroundTheBounds() {
    QFETCH(int, which);
    const Kind &k = kind(which);
    int index = 0;
    for (int m = 1; m <= 12; ++m) {
        for (long long bound : k.bonusBounds) {
            const long long P = std::max(0LL, bound + m % 3 - 1);
            std::vector<long long> pays;
            for (long long wage : k.wageBounds)
                for (long long nudge : {-1LL, 0LL, 1LL})
                    pays.push_back(wage * m + nudge);
            for (long long top : k.bonusBounds)
                for (long long nudge : {-1LL, 0LL, 1LL})
                    pays.push_back(top - P + nudge);
            for (long long S : pays)
                if (S >= 0 && S <= 3000000 && index++ % (4 * tovanic::test::kWorkShare) == 0)
                    check(k, S, m, P);
        }
    }
}

QTEST_APPLESS_MAIN(TestMonthlyPlan)
#include "tst_monthly_plan.moc"
