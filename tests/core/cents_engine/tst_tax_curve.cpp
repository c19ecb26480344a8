// The year's total tax against the bonus: its points against hand-worked
// figures and, at every point, against totals worked from the notices' own
// tables in the test; the pieces between the points linear to a cent's
// rounding; the dead zones of the bonus tax against a scan of every cent.
#include "core/cents_engine/tax_curve.h"
#include "support/notice_tables.h"
#include "support/work_share.h"

#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

using namespace tovanic::cents;
namespace notice = tovanic::test::notice;

Q_DECLARE_METATYPE(std::vector<CurvePoint>)
Q_DECLARE_METATYPE(std::vector<DeadZone>)

namespace {

struct Case {
    const char *rules;
    AnnualInputs2019 in;
};

std::span<const notice::Row> tableOf(const QByteArray &rules) {
    if (rules == "2008-03")
        return notice::kMarch2008;
    if (rules == "2011-09")
        return notice::kSeptember2011;
    return notice::kOctober2018;
}

long long allowanceOf(const QByteArray &rules) {
    return rules == "2008-03" ? 200000 : rules == "2011-09" ? 350000 : 500000;
}

long long bonusTax(const QByteArray &rules, long long bonus) {
    return notice::cents(notice::exactTax(tableOf(rules), bonus, 12));
}

// The total with the bonus b, from the brackets.
long long total(const QByteArray &rules, const AnnualInputs2019 &in, long long b) {
    if (rules == "2019") {
        const long long taxable =
            in.wagesPaid + in.pay - b -
            (500000 + in.special + in.additional) * (in.monthsWorked + in.months);
        return notice::cents(notice::exactTax(notice::kYear2019, taxable, 1)) + bonusTax(rules, b) -
               in.withheld;
    }
    const long long rest = in.pay - b, q = rest / in.months, r = rest % in.months;
    const auto wageTax = [&](long long wage) {
        return notice::cents(notice::exactTax(tableOf(rules), wage - allowanceOf(rules), 1));
    };
    return (in.months - r) * wageTax(q) + r * wageTax(q + 1) + bonusTax(rules, in.paidBonus + b) -
           bonusTax(rules, in.paidBonus);
}

long long net(const QByteArray &rules, const AnnualInputs2019 &in, long long b) {
    if (rules == "2019")
        return b - bonusTax(rules, b);
    return b - (bonusTax(rules, in.paidBonus + b) - bonusTax(rules, in.paidBonus));
}

AnnualInputs2019 inputs(Cents pay, int months, Cents paid = 0) {
    AnnualInputs2019 in;
    in.pay = pay;
    in.months = months;
    in.paidBonus = paid;
    in.monthsWorked = 12 - months;
    return in;
}

} // namespace

class TaxCurveTest : public QObject {
    Q_OBJECT

  private slots:
    void pointsWorkedByHand_data();
    void pointsWorkedByHand();
    void everyPointExact_data();
    void everyPointExact();
    void deadZonesWorkedByHand();
    void deadZonesAgainstEveryCent_data();
    void deadZonesAgainstEveryCent();
};

void TaxCurveTest::pointsWorkedByHand_data() {
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<AnnualInputs2019>("in");
    QTest::addColumn<std::vector<CurvePoint>>("points");
    // 100000 in 2019: 40000 taxable with no bonus; the bonus's bound at
    // 36000 and 36000.01, the taxable income at 36000 (b 4000) and 0 (b
    // 40000).
    QTest::newRow("2019 100000") << QByteArray("2019") << inputs(10000000, 12)
                                 << std::vector<CurvePoint>{{0, 148000},       {400000, 120000},
                                                            {3600000, 120000}, {3600001, 351000},
                                                            {4000000, 379000}, {10000000, 979000}};
    // 120000 in 2019 with a bonus of 10000 paid: no other bonus is taxed on
    // its own, so every split costs the year 120000 - 60000 = 60000 taxable,
    // 60000 x 10 % - 2520 = 3480.
    AnnualInputs2019 paid = inputs(12000000, 12);
    paid.paidBonus = 1000000;
    QTest::newRow("2019 a bonus paid")
        << QByteArray("2019") << paid << std::vector<CurvePoint>{{0, 348000}, {12000000, 348000}};
    // The same once the separate taxation has ended (after 2027): 120000 -
    // 60000 taxable.
    AnnualInputs2019 folded = inputs(12000000, 12);
    folded.foldBonus = true;
    QTest::newRow("2019 no bonus apart")
        << QByteArray("2019") << folded << std::vector<CurvePoint>{{0, 348000}, {12000000, 348000}};
    // 78000 under 2011-09: wages of 5000 a month (3500 + 1500) at b 18000,
    // of 3500 at b 36000; the bonus's bounds 18000 and 54000, each with the
    // cent above. At 18000.01 eleven months of 5000.00, one of 4999.99.
    QTest::newRow("2011-09 78000")
        << QByteArray("2011-09") << inputs(7800000, 12)
        << std::vector<CurvePoint>{{0, 234000},       {1800000, 108000}, {1800001, 223500},
                                   {3600000, 349500}, {5400000, 529500}, {5400001, 1024500},
                                   {7800000, 1504500}};
}

void TaxCurveTest::pointsWorkedByHand() {
    QFETCH(QByteArray, rules);
    QFETCH(AnnualInputs2019, in);
    QFETCH(std::vector<CurvePoint>, points);
    const TaxCurve curve = taxCurve(*findRules(rules.toStdString()), in);
    QCOMPARE(curve.points, points);
    QCOMPARE(curve.allWageTotal, points.front().total);
}

void TaxCurveTest::everyPointExact_data() {
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<AnnualInputs2019>("in");
    QTest::newRow("2008-03 high pay") << QByteArray("2008-03") << inputs(123456789, 12);
    QTest::newRow("2008-03 bonuses paid") << QByteArray("2008-03") << inputs(4000000, 5, 2500000);
    QTest::newRow("2011-09 odd cents") << QByteArray("2011-09") << inputs(19999999, 7);
    QTest::newRow("2018-10 three months") << QByteArray("2018-10") << inputs(30000001, 3);
    QTest::newRow("2018-10 bonus paid") << QByteArray("2018-10") << inputs(9000000, 12, 3600000);
    AnnualInputs2019 midYear = inputs(6000000, 6);
    midYear.wagesPaid = 6000000;
    midYear.withheld = 90000;
    QTest::newRow("2019 mid-year") << QByteArray("2019") << midYear;
    AnnualInputs2019 deductions = inputs(250000000, 12);
    deductions.special = 250000;
    deductions.additional = 300000;
    QTest::newRow("2019 deductions, high pay") << QByteArray("2019") << deductions;
    QTest::newRow("2019 untaxed") << QByteArray("2019") << inputs(5000000, 12);
}

void TaxCurveTest::everyPointExact() {
    QFETCH(QByteArray, rules);
    QFETCH(AnnualInputs2019, in);
    const TaxCurve curve = taxCurve(*findRules(rules.toStdString()), in);
    QVERIFY(curve.points.size() >= 2);
    QCOMPARE(curve.points.front().bonus, 0);
    QCOMPARE(curve.points.back().bonus, in.pay);
    QCOMPARE(curve.allWageTotal, total(rules, in, 0));
    for (std::size_t i = 0; i < curve.points.size(); ++i) {
        const CurvePoint &point = curve.points[i];
        QCOMPARE(point.total, total(rules, in, point.bonus));
        if (i == 0)
            continue;
        // Between two points the total is the line through them, but for the
        // cents each tax rounds to and the cent of the months paid a cent more.
        const CurvePoint &before = curve.points[i - 1];
        QVERIFY(before.bonus < point.bonus);
        for (const long long third : {1, 2}) {
            const long long b = before.bonus + (point.bonus - before.bonus) * third / 3;
            const double line = static_cast<double>(before.total) +
                                static_cast<double>(point.total - before.total) *
                                    static_cast<double>(b - before.bonus) /
                                    static_cast<double>(point.bonus - before.bonus);
            QVERIFY2(std::abs(static_cast<double>(total(rules, in, b)) - line) <= in.months + 2,
                     qPrintable(QStringLiteral("off the line at %1").arg(b)));
        }
    }
}

// The dead zones of 2019 as they are widely published: from each bound of
// the bonus to where a larger bonus nets as much again.
void TaxCurveTest::deadZonesWorkedByHand() {
    const TaxCurve curve = taxCurve(*findRules("2019"), inputs(150000000, 12));
    const std::vector<DeadZone> zones{{3600000, 3856667},   {14400000, 16050000},
                                      {30000000, 31833333}, {42000000, 44750000},
                                      {66000000, 70653846}, {96000000, 112000000}};
    QCOMPARE(curve.deadZones, zones);
}

void TaxCurveTest::deadZonesAgainstEveryCent_data() {
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<AnnualInputs2019>("in");
    // Every cent of each: the sanitizers' trees run the first alone.
    const struct {
        const char *name;
        const char *rules;
        AnnualInputs2019 in;
    } rows[] = {
        {"2018-10 cut short", "2018-10", inputs(3700000, 12)},
        {"2019", "2019", inputs(32000000, 12)},
        {"2011-09", "2011-09", inputs(12000000, 12)},
        {"2008-03 bonuses paid", "2008-03", inputs(15000000, 12, 1000000)},
    };
    for (int i = 0; i < int(std::size(rows)); ++i)
        if (tovanic::test::isShared(i))
            QTest::newRow(rows[i].name) << QByteArray(rows[i].rules) << rows[i].in;
}

// A bonus is in a dead zone when a smaller one nets more.
void TaxCurveTest::deadZonesAgainstEveryCent() {
    QFETCH(QByteArray, rules);
    QFETCH(AnnualInputs2019, in);
    const TaxCurve curve = taxCurve(*findRules(rules.toStdString()), in);
    QVERIFY(!curve.deadZones.empty());
    long long best = net(rules, in, 0);
    for (long long b = 1; b <= in.pay; ++b) {
        const long long here = net(rules, in, b);
        const bool dead = here < best;
        best = std::max(best, here);
        const bool inZone = std::any_of(curve.deadZones.begin(), curve.deadZones.end(),
                                        [b](const DeadZone &z) { return b > z.from && b < z.to; });
        if (dead != inZone)
            QFAIL(qPrintable(
                QStringLiteral("bonus %1: dead %2, in a zone %3").arg(b).arg(dead).arg(inZone)));
    }
}

QTEST_APPLESS_MAIN(TaxCurveTest)
#include "tst_tax_curve.moc"
