// The split of the least total tax against a brute force over every cent of
// the bonus, with tax tables of the test's own.
#include "core/cents_engine/optimal_split.h"
#include "support/notice_tables.h"
#include "support/split_cases.h"
#include "support/work_share.h"

#include <QtTest>

#include <vector>

using namespace tovanic::cents;

namespace oracle {

using tovanic::test::notice::cents;
using tovanic::test::notice::exactTax;
// The notice of September 2011.
constexpr const auto &kTable = tovanic::test::notice::kSeptember2011;
constexpr long long kAllowance = 350000; // cents

long long wageTax(long long wage) {
    return cents(exactTax(kTable, wage - kAllowance, 1));
}

long long bonusTax(long long bonus) {
    return cents(exactTax(kTable, bonus, 12));
}

struct Least {
    long long total = -1;
    long long smallest = -1, largest = -1; // the bonuses of that total
};

// Every bonus b from 0 to S: the wages S - b as m wages of q cents, the
// first r one cent more; the bonus tax is what P + b adds to the tax of P.
Least scan(long long S, int m, long long P) {
    const long long paidTax = bonusTax(P);
    long long q = S / m;
    int r = static_cast<int>(S % m);
    long long wq = wageTax(q), wq1 = wageTax(q + 1);
    // The row of P + b, moved up as b grows.
    std::size_t row = 0;
    const auto rowBound = [](std::size_t i) {
        return kTable[i].upper < 0 ? -1 : kTable[i].upper * 1200;
    };
    Least least;
    for (long long b = 0; b <= S; ++b) {
        const long long B = P + b;
        while (rowBound(row) >= 0 && B > rowBound(row))
            ++row;
        const long long bonus =
            cents(B * kTable[row].percent - kTable[row].deduction * 10000) - paidTax;
        const long long total = (m - r) * wq + r * wq1 + bonus;
        if (least.total < 0 || total < least.total) {
            least.total = total;
            least.smallest = least.largest = b;
        } else if (total == least.total) {
            least.largest = b;
        }
        if (r > 0) {
            --r;
        } else if (q > 0) {
            --q;
            r = m - 1;
            wq1 = wq;
            wq = wageTax(q);
        }
    }
    return least;
}

} // namespace oracle

class TestOptimalSplit : public QObject {
    Q_OBJECT

  private slots:
    void workedByHand_data();
    void workedByHand();
    void everyCentUpTo10000Yuan();
    void everyCentUpTo60000Yuan_data();
    void everyCentUpTo60000Yuan();
    void everyCentUpTo300000YuanInThreeMonths();
    void everyCentOnAndAroundTheBounds();

  private:
    static void checkAgainstScan(long long S, int m, long long P);
};

void TestOptimalSplit::workedByHand_data() {
    QTest::addColumn<qint64>("pay");
    QTest::addColumn<int>("months");
    QTest::addColumn<qint64>("paid");
    QTest::addColumn<qint64>("preferred"); // -1: none
    QTest::addColumn<qint64>("bonus");
    QTest::addColumn<qint64>("total");
    // 82000 over 12: 6833.33 and 4 cents, each taxed 228.33, and 540 on the
    // bonus: 3279.96. 17999.92 over 12 leaves 6833.34 for every month, 228.33
    // each, and 539.9976 rounds to 540: the same total, so the window's
    // 18000 stays.
    QTest::newRow("100000 over 12, the window's 18000")
        << qint64(10000000) << 12 << qint64(0) << qint64(1800000) << qint64(1800000)
        << qint64(327996);
    // All wage, 5000 a month in bracket 1: 45. A bonus costs 3 % as the
    // wage does; 0.16 costs 0.0048, 0.00, and leaves 4999.84, 44.9952,
    // 45.00: no cheaper, and 0 is the smallest bonus of 45.
    QTest::newRow("5000 in one month")
        << qint64(500000) << 1 << qint64(0) << qint64(-1) << qint64(0) << qint64(4500);
    // 3500.83 and 2 cents over 4 months cost 0.02 and 0.03: 0.10. A bonus of
    // 2 cents (0.0006, 0.00) leaves 3500.83 for every month, 0.0249, 0.02:
    // 0.08. Wages of 3500.49 at 0.01 would take a bonus of 1.36, taxed 0.04.
    QTest::newRow("14003.34 over 4 months")
        << qint64(1400334) << 4 << qint64(0) << qint64(-1) << qint64(2) << qint64(8);
    QTest::newRow("nothing to pay")
        << qint64(0) << 12 << qint64(500000) << qint64(-1) << qint64(0) << qint64(0);
}

void TestOptimalSplit::workedByHand() {
    QFETCH(qint64, pay);
    QFETCH(int, months);
    QFETCH(qint64, paid);
    QFETCH(qint64, preferred);
    QFETCH(qint64, bonus);
    QFETCH(qint64, total);
    const Split split =
        optimalSplit(kSeptember2011, pay, months, paid,
                     preferred >= 0 ? std::optional<Cents>(preferred) : std::nullopt);
    QCOMPARE(split.bonus, bonus);
    QCOMPARE(split.total, total);
}

// The engine against the scan: the least total, the smallest bonus of it,
// the preferred bonus where it costs the same, and the split's own columns.
void TestOptimalSplit::checkAgainstScan(long long S, int m, long long P) {
    const oracle::Least least = oracle::scan(S, m, P);
    const QByteArray where = "S " + QByteArray::number(S) + ", m " + QByteArray::number(m) +
                             ", P " + QByteArray::number(P);
    const Split split = optimalSplit(kSeptember2011, S, m, P);
    QVERIFY2(split.total == least.total, where + ": total " + QByteArray::number(split.total) +
                                             " at " + QByteArray::number(split.bonus) + ", least " +
                                             QByteArray::number(least.total) + " at " +
                                             QByteArray::number(least.smallest));
    QVERIFY2(split.bonus == least.smallest, where + ": bonus " + QByteArray::number(split.bonus) +
                                                ", smallest of the least " +
                                                QByteArray::number(least.smallest));
    // What every month pays and the bonus, as the oracle taxes them.
    const long long rest = S - split.bonus;
    QVERIFY2(split.wage == rest / m && split.centMoreMonths == rest % m, where);
    QVERIFY2(split.wageTax == oracle::wageTax(split.wage), where);
    QVERIFY2(split.centMoreWageTax ==
                 (split.centMoreMonths > 0 ? oracle::wageTax(split.wage + 1) : split.wageTax),
             where);
    QVERIFY2(split.bonusTax == oracle::bonusTax(P + split.bonus) - oracle::bonusTax(P), where);
    QVERIFY2(split.total == (m - split.centMoreMonths) * split.wageTax +
                                split.centMoreMonths * split.centMoreWageTax + split.bonusTax,
             where);
    // Another bonus of the least is taken when preferred; one dearer is not.
    const Split preferred = optimalSplit(kSeptember2011, S, m, P, least.largest);
    QVERIFY2(preferred.bonus == least.largest && preferred.total == least.total, where);
    if (least.largest < S) {
        const Split dearer = optimalSplit(kSeptember2011, S, m, P, S);
        QVERIFY2(dearer.bonus == least.smallest || dearer.bonus == S, where);
    }
}

namespace {

// Wage bounds of the months and bonus bounds, in cents.
const long long kWageBounds[] = {350000, 500000, 800000, 1250000, 3850000, 5850000, 8350000};
const long long kBonusBounds[] = {0, 1800000, 5400000, 10800000, 42000000, 66000000, 96000000};

// Where September 2011's schedule has its seams: P near every bonus bound,
// P + S near those above 0.
const tovanic::test::SplitSeams kSeams{
    kWageBounds, kBonusBounds, std::span<const long long>(kBonusBounds).subspan(1), 120000000};

using Case = tovanic::test::SplitCase;

std::vector<Case> generated(std::uint64_t seed, int count, long long most, int mostMonths) {
    return tovanic::test::generatedSplitCases(kSeams, seed, count, most, mostMonths);
}

} // namespace

// Every number of months, many small pays.
void TestOptimalSplit::everyCentUpTo10000Yuan() {
    for (const Case &c : generated(19800910, tovanic::test::sharedCount(1500), 1000000, 12))
        checkAgainstScan(c.S, c.m, c.P);
}

void TestOptimalSplit::everyCentUpTo60000Yuan_data() {
    QTest::addColumn<int>("seed");
    for (int seed = 1; seed <= 2; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

// Every number of months, pay to 60000 yuan.
void TestOptimalSplit::everyCentUpTo60000Yuan() {
    QFETCH(int, seed);
    for (const Case &c : generated(seed, tovanic::test::sharedCount(300), 6000000, 12))
        checkAgainstScan(c.S, c.m, c.P);
}

void TestOptimalSplit::everyCentUpTo300000YuanInThreeMonths() {
    for (const Case &c : generated(20111001, tovanic::test::sharedCount(40), 30000000, 3))
        checkAgainstScan(c.S, c.m, c.P);
}

// P on or a cent either side of every bonus bound, and S where the months'
// wage or P + S sits on a bound or a cent either side: one case in four.
void TestOptimalSplit::everyCentOnAndAroundTheBounds() {
    int index = 0;
    for (int m = 1; m <= 12; ++m) {
        for (long long bound : kBonusBounds) {
            const long long P = std::max(0LL, bound + m % 3 - 1);
            std::vector<long long> pays;
            for (long long wage : kWageBounds)
                for (long long nudge : {-1LL, 0LL, 1LL})
                    pays.push_back(wage * m + nudge);
            for (long long top : kBonusBounds)
                for (long long nudge : {-1LL, 0LL, 1LL})
                    pays.push_back(top - P + nudge);
            for (long long S : pays)
                if (S >= 0 && S <= 6000000 && index++ % (4 * tovanic::test::kWorkShare) == 0)
                    checkAgainstScan(S, m, P);
        }
    }
}

QTEST_APPLESS_MAIN(TestOptimalSplit)
#include "tst_optimal_split.moc"
