// The search's least split, whether another bonus costs as much, the total of
// all wages and the tax of the bonuses paid, against a scan over every cent
// of the bonus: on September 2011's table, and on a crowded table of the
// test's own whose brackets lie a few yuan apart, so that small pays meet
// every kind of seam many times over.
#include "core/cents_engine/optimal_split.h"
#include "support/notice_tables.h"
#include "support/split_cases.h"
#include "support/work_share.h"

#include <QtTest>

#include <span>
#include <vector>

using namespace tovanic::cents;

namespace oracle {

using tovanic::test::notice::cents;
using tovanic::test::notice::exactTax;
using tovanic::test::notice::Row;

struct Table {
    std::span<const Row> rows;
    long long allowance; // cents
};

long long wageTax(const Table &table, long long wage) {
    return cents(exactTax(table.rows, wage - table.allowance, 1));
}

long long bonusTax(const Table &table, long long bonus) {
    return cents(exactTax(table.rows, bonus, 12));
}

struct Least {
    long long total = -1;
    long long smallest = -1, largest = -1; // the bonuses of that total
    long long count = 0;                   // how many bonuses cost it
    long long allWages = -1;               // the total of the bonus 0
};

// Every bonus b from 0 to S: the wages S - b as m wages of q cents, the
// first r one cent more, and what P + b adds to the tax of P.
Least scan(const Table &table, long long S, int m, long long P) {
    const long long paidTax = bonusTax(table, P);
    long long q = S / m;
    int r = static_cast<int>(S % m);
    long long wq = wageTax(table, q), wq1 = wageTax(table, q + 1);
    Least least;
    for (long long b = 0; b <= S; ++b) {
        const long long total = (m - r) * wq + r * wq1 + bonusTax(table, P + b) - paidTax;
        if (b == 0)
            least.allWages = total;
        if (least.total < 0 || total < least.total) {
            least.total = total;
            least.smallest = least.largest = b;
            least.count = 1;
        } else if (total == least.total) {
            least.largest = b;
            ++least.count;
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

namespace {

using tovanic::test::notice::Row;

// Five brackets from 3 % to 23 %, 10 yuan a month untaxed: the wage bounds
// 20 yuan apart, the bonus bounds from 240 yuan; each quick deduction keeps
// the tax continuous (1 = 20 x 5 %, 3 = 1 + 40 x 5 %, ...). The rates 3, 13
// and 23 % repeat their residues after 100 cents, 8 % after 25, 18 % after
// 50.
constexpr Row kCrowdedRows[] = {{20, 3, 0}, {40, 8, 1}, {60, 13, 3}, {100, 18, 6}, {-1, 23, 11}};
// The same in the engine's terms, in cents.
constexpr Bracket kCrowdedBrackets[] = {
    {2000, 3, 0}, {4000, 8, 100}, {6000, 13, 300}, {10000, 18, 600}, {kNoUpper, 23, 1100}};
constexpr Schedule kCrowded{1000, kCrowdedBrackets};

struct Kind {
    const Schedule *schedule;
    oracle::Table table;
    std::vector<long long> wageBounds;  // cents: allowance, allowance + each bound
    std::vector<long long> bonusBounds; // cents: 0 and 12 x each bound
};

Kind kindOf(const Schedule *schedule, std::span<const Row> rows, long long allowance) {
    Kind kind{schedule, {rows, allowance}, {allowance}, {0}};
    for (const Row &row : rows) {
        if (row.upper < 0)
            continue;
        kind.wageBounds.push_back(allowance + row.upper * 100);
        kind.bonusBounds.push_back(row.upper * 1200);
    }
    return kind;
}

const Kind &kind(int which) {
    static const Kind crowded = kindOf(&kCrowded, kCrowdedRows, 1000);
    static const Kind september2011 =
        kindOf(&kSeptember2011, tovanic::test::notice::kSeptember2011, 350000);
    return which == 0 ? crowded : september2011;
}

// The search against the scan; and the preference it serves: the largest
// bonus of the least is taken when preferred, a dearer one is not.
void check(const Kind &kind, long long S, int m, long long P) {
    const oracle::Least least = oracle::scan(kind.table, S, m, P);
    const QByteArray where = "S " + QByteArray::number(S) + ", m " + QByteArray::number(m) +
                             ", P " + QByteArray::number(P);
    const LeastSplit found = leastSplit(*kind.schedule, S, m, P);
    const Split &split = found.split;
    QVERIFY2(split.total == least.total && split.bonus == least.smallest,
             where + ": " + QByteArray::number(split.total) + " at " +
                 QByteArray::number(split.bonus) + ", least " + QByteArray::number(least.total) +
                 " at " + QByteArray::number(least.smallest));
    QVERIFY2(found.shared == (least.count > 1),
             where + ": shared " + QByteArray::number(found.shared) + ", " +
                 QByteArray::number(least.count) + " bonuses of the least");
    QVERIFY2(found.allWageTotal == least.allWages, where);
    QVERIFY2(found.paidTax == oracle::bonusTax(kind.table, P), where);
    // What every month pays and the bonus, as the oracle taxes them.
    const long long rest = S - split.bonus;
    QVERIFY2(split.wage == rest / m && split.centMoreMonths == rest % m, where);
    QVERIFY2(split.wageTax == oracle::wageTax(kind.table, split.wage), where);
    QVERIFY2(split.centMoreWageTax == (split.centMoreMonths > 0
                                           ? oracle::wageTax(kind.table, split.wage + 1)
                                           : split.wageTax),
             where);
    QVERIFY2(split.bonusTax ==
                 oracle::bonusTax(kind.table, P + split.bonus) - oracle::bonusTax(kind.table, P),
             where);
    QVERIFY2(split.total == (m - split.centMoreMonths) * split.wageTax +
                                split.centMoreMonths * split.centMoreWageTax + split.bonusTax,
             where);
    const Split preferred = preferredSplit(*kind.schedule, S, m, P, found, least.largest);
    QVERIFY2(preferred.bonus == least.largest && preferred.total == least.total, where);
    if (least.largest < S) {
        const Split dearer = preferredSplit(*kind.schedule, S, m, P, found, S);
        QVERIFY2(dearer.bonus == least.smallest || dearer.bonus == S, where);
    }
}

} // namespace

class TestLeastSplit : public QObject {
    Q_OBJECT

  private slots:
    void everyCent_data();
    void everyCent();
};

void TestLeastSplit::everyCent_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("most"); // cents
    QTest::newRow("crowded table, pay to 1500 yuan") << 0 << 3000 << qint64(150000);
    QTest::newRow("2011-09, pay to 10000 yuan") << 1 << 300 << qint64(1000000);
}

// Every number of months; pays anywhere, small, where the months' wage meets
// a bound or P + S a bonus bound; paid bonuses none, anywhere or near a bound.
void TestLeastSplit::everyCent() {
    QFETCH(int, which);
    QFETCH(int, count);
    QFETCH(qint64, most);
    const Kind &k = kind(which);
    const tovanic::test::SplitSeams seams{k.wageBounds, k.bonusBounds, k.bonusBounds,
                                          k.bonusBounds.back() + 30000};
    for (const tovanic::test::SplitCase &c : tovanic::test::generatedSplitCases(
             seams, 20111001 + which, tovanic::test::sharedCount(count), most))
        check(k, c.S, c.m, c.P);
}

QTEST_APPLESS_MAIN(TestLeastSplit)
#include "tst_least_split.moc"
