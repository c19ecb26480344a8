/*
 * Checks how a year's pay S over m months is split into a monthly wage and a bonus when bonuses P
 * have already been paid. placeBonuses turns P into rooms, meaning how much more bonus fits under
 * the bracket bounds, and forEachHoldingRange calls back with the number and values of each range
 * that holds the case. Rows fixed by hand check the rooms, the range numbers and the values, and a
 * sweep over S checks that the ranges join up. The last test sets planBonus against planFor on
 * random cases. The tests share no state, so their order does not matter.
 */
#include "core/window_engine/plan/annual_plan.h"
#include "core/window_engine/plan/plan_ranges.h"
#include "support/work_share.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <random>

using namespace tovanic;

namespace {

constexpr double kUnset = -1; // a table cell for a room that is not set

double orUnset(double room) {
    return std::isnan(room) ? kUnset : room;
}

// Keeps the numbers in the order of the callbacks, which the expected lists rely on, as in 6
// before 8. The parameters follow the table's columns, but PlanCase takes S before m; both are
// doubles, so swapping them would still compile.
QList<int> holdingRanges(double P, double m, double S) {
    QList<int> numbers;
    forEachHoldingRange(PlanCase{S, m, placeBonuses(P)},
                        [&](int number, const PlanValues &) { numbers.append(number); });
    return numbers;
}

// Each callback overwrites the one before, so where two ranges hold the case the last one is
// shown. If none holds it, the six values stay 0.
PlanValues shownPlan(double P, double m, double S) {
    PlanValues shown{};
    forEachHoldingRange(PlanCase{S, m, placeBonuses(P)},
                        [&](int, const PlanValues &values) { shown = values; });
    return shown;
}

} // namespace

// Qt Test pairs each slot with its _data slot by name and runs it once per row, so the two must be
// renamed together. The last two slots have no table and run once.
class TestPlanRanges : public QObject {
    Q_OBJECT

  private slots:
    void placement_data();
    void placement();
    void holdingRanges_data();
    void holdingRanges();
    void planValues_data();
    void planValues();
    void chainOfRanges_data();
    void chainOfRanges();
    void tableIsInNumberOrder();
    void planBonusIsTheSheetsBonus();
};

// Only x at P's own bracket can be other than 0: it is that bracket's upper bound less P. The y
// entries measure from P to the higher bounds: P 30000 lies in bracket 2, so x2 is 54000 - 30000 =
// 24000, y3 is 108000 - 30000 = 78000, y4 is 390000 and y5 is 630000.
void TestPlanRanges::placement_data() {
    QTest::addColumn<double>("P");
    QTest::addColumn<int>("x0");
    QTest::addColumn<QList<double>>("x"); // x1 to x6
    QTest::addColumn<QList<double>>("y"); // y2 to y5, kUnset where not set
    QTest::addColumn<double>("paid");     // what the closing bonus-tax call gets

    QTest::newRow("nothing paid") << 0.0 << 1 << QList<double>{18000, 0, 0, 0, 0, 0}
                                  << QList<double>{54000, 108000, 420000, 660000} << 0.0;
    QTest::newRow("5000") << 5000.0 << 1 << QList<double>{13000, 0, 0, 0, 0, 0}
                          << QList<double>{49000, 103000, 415000, 655000} << 5000.0;
    QTest::newRow("18000") << 18000.0 << 1 << QList<double>{0, 0, 0, 0, 0, 0}
                           << QList<double>{36000, 90000, 402000, 642000} << 18000.0;
    // One cent past 18000 moves P to bracket 2. The expected rooms are written as the same sum of
    // a subtraction and an addition that yields them, since 108000 - 18000.01 could differ from
    // 54000 + (54000 - 18000.01) in the last bit.
    QTest::newRow("18000.01") << 18000.01 << 2 << QList<double>{0, 54000 - 18000.01, 0, 0, 0, 0}
                              << QList<double>{54000 - 18000.01, 54000 + (54000 - 18000.01),
                                               366000 + (54000 - 18000.01),
                                               606000 + (54000 - 18000.01)}
                              << 18000.01;
    QTest::newRow("30000") << 30000.0 << 2 << QList<double>{0, 24000, 0, 0, 0, 0}
                           << QList<double>{24000, 78000, 390000, 630000} << 30000.0;
    // In bracket 3 the bound of 54000 already lies below P, yet y2 is set: it takes the room up to
    // 108000, the same 28000 as y3.
    QTest::newRow("80000") << 80000.0 << 3 << QList<double>{0, 0, 28000, 0, 0, 0}
                           << QList<double>{28000, 28000, 340000, 580000} << 80000.0;
    // A bound belongs to the bracket below it, so P 108000 is still in bracket 3, with a room of
    // 0, which is not the same as a room that is not set.
    QTest::newRow("108000") << 108000.0 << 3 << QList<double>{0, 0, 0, 0, 0, 0}
                            << QList<double>{0, 0, 312000, 552000} << 108000.0;
    // From bracket 4 on, y2 and y3 are not set, and in bracket 5 neither is y4.
    QTest::newRow("120000") << 120000.0 << 4 << QList<double>{0, 0, 0, 300000, 0, 0}
                            << QList<double>{kUnset, kUnset, 300000, 540000} << 120000.0;
    QTest::newRow("500000") << 500000.0 << 5 << QList<double>{0, 0, 0, 0, 160000, 0}
                            << QList<double>{kUnset, kUnset, kUnset, 160000} << 500000.0;
    QTest::newRow("660000") << 660000.0 << 5 << QList<double>{0, 0, 0, 0, 0, 0}
                            << QList<double>{kUnset, kUnset, kUnset, 0} << 660000.0;
    QTest::newRow("660000.01") << 660000.01 << 6 << QList<double>{0, 0, 0, 0, 0, 960000 - 660000.01}
                               << QList<double>{kUnset, kUnset, kUnset, kUnset} << 660000.01;
    QTest::newRow("700000") << 700000.0 << 6 << QList<double>{0, 0, 0, 0, 0, 260000}
                            << QList<double>{kUnset, kUnset, kUnset, kUnset} << 700000.0;
    QTest::newRow("960000") << 960000.0 << 6 << QList<double>{0, 0, 0, 0, 0, 0}
                            << QList<double>{kUnset, kUnset, kUnset, kUnset} << 960000.0;
    // Bracket 7 has no upper bound to measure to, so no room is left in x and none is set in y.
    QTest::newRow("960000.01") << 960000.01 << 7 << QList<double>{0, 0, 0, 0, 0, 0}
                               << QList<double>{kUnset, kUnset, kUnset, kUnset} << 960000.01;
    QTest::newRow("far above") << 1e12 << 7 << QList<double>{0, 0, 0, 0, 0, 0}
                               << QList<double>{kUnset, kUnset, kUnset, kUnset} << 1e12;
}

void TestPlanRanges::placement() {
    QFETCH(double, P);
    QFETCH(int, x0);
    QFETCH(QList<double>, x);
    QFETCH(QList<double>, y);
    QFETCH(double, paid);

    const Rooms rooms = placeBonuses(P);
    QCOMPARE(rooms.x0, x0);
    // Exact: each room is one subtraction and at most one addition.
    QCOMPARE(
        (QList<double>{rooms.x[1], rooms.x[2], rooms.x[3], rooms.x[4], rooms.x[5], rooms.x[6]}), x);
    QCOMPARE((QList<double>{orUnset(rooms.y[2]), orUnset(rooms.y[3]), orUnset(rooms.y[4]),
                            orUnset(rooms.y[5])}),
             y);
    // QCOMPARE takes two single doubles as equal within a relative error of about 1e-12, unlike
    // the lists above. In each row the amount expected back is P itself.
    QCOMPARE(paidBonuses(rooms, P), paid);
}

// Most rows sit on a bound or just past it, where a wrong comparison or a wrong room would pick
// the neighbouring range.
void TestPlanRanges::holdingRanges_data() {
    QTest::addColumn<double>("P");
    QTest::addColumn<double>("m");
    QTest::addColumn<double>("S");
    QTest::addColumn<QList<int>>("ranges");

    QTest::newRow("no pay") << 0.0 << 12.0 << 0.0 << QList<int>{1};
    // Range 3 holds the wage at 5000 a month and puts the rest into what is left of bonus bracket
    // 1. With P 18000 nothing is left there, so 5000 x 12 = 60000 still belongs to range 2.
    QTest::newRow("P 18000 empties range 3") << 18000.0 << 12.0 << 60000.0 << QList<int>{2};
    QTest::newRow("P 0, m 1, 30500") << 0.0 << 1.0 << 30500.0 << QList<int>{6};
    // Range 6 tops out at a wage of 12500 and a bonus of 18000, together 30500, but holds for
    // another 0.1, bound included. Range 8 starts right above 30500, so both hold up to 30500.1.
    QTest::newRow("P 0, m 1, 30500.05: last 0.1 of range 6")
        << 0.0 << 1.0 << 30500.05 << QList<int>{6, 8};
    QTest::newRow("P 0, m 1, 30500.1") << 0.0 << 1.0 << 30500.1 << QList<int>{6, 8};
    QTest::newRow("P 0, m 1, 30500.11") << 0.0 << 1.0 << 30500.11 << QList<int>{8};
    // At 35200 both plans cost the same. Range 8 pays a wage of 17200, taxed (17200 - 3500) x 0.25
    // - 1005 = 2420, and a bonus of 18000, taxed 540. Range 10 pays 8000, taxed 345, and 27200,
    // taxed 2615. Either way it is 2960. Range 8 keeps the extra 0.1 here too.
    QTest::newRow("P 0, m 1, 35200.1: break-even") << 0.0 << 1.0 << 35200.1 << QList<int>{8};
    QTest::newRow("P 0, m 1, 35200.2") << 0.0 << 1.0 << 35200.2 << QList<int>{10};
    QTest::newRow("P 0, m 12, 100000") << 0.0 << 12.0 << 100000.0 << QList<int>{4};
    QTest::newRow("P 30000, m 12, 100000") << 30000.0 << 12.0 << 100000.0 << QList<int>{11};
    QTest::newRow("P 80000, m 6, 75000.05: last 0.1 of range 7")
        << 80000.0 << 6.0 << 75000.05 << QList<int>{7, 14};
    // The room in bracket 3 is 108000 - 108000 = 0, so range 15 follows range 7 directly. Range 7
    // still holds for its last 0.1 above 12500 x 12 = 150000.
    QTest::newRow("P 108000 empties range 14")
        << 108000.0 << 12.0 << 150000.01 << QList<int>{7, 15};
    QTest::newRow("P 0, m 12, 300000") << 0.0 << 12.0 << 300000.0 << QList<int>{15};
    QTest::newRow("P 80000, m 12, 300000") << 80000.0 << 12.0 << 300000.0 << QList<int>{15};
    QTest::newRow("P 30000, m 1, 100000") << 30000.0 << 1.0 << 100000.0 << QList<int>{24};
    QTest::newRow("P 30000, m 2, 160000") << 30000.0 << 2.0 << 160000.0 << QList<int>{25};
    QTest::newRow("P 120000, m 4, 200000") << 120000.0 << 4.0 << 200000.0 << QList<int>{17};
    QTest::newRow("P 420000 empties range 17") << 420000.0 << 4.0 << 154000.01 << QList<int>{33};
    QTest::newRow("P 500000, m 3, 400000") << 500000.0 << 3.0 << 400000.0 << QList<int>{39};
    // The wage bound of 58500 belongs to range 19. A cent more opens range 39, although its bonus
    // room is 660000 - 660000 = 0.
    QTest::newRow("P 660000, m 1, 58500") << 660000.0 << 1.0 << 58500.0 << QList<int>{19};
    QTest::newRow("P 660000, m 1, 58500.01") << 660000.0 << 1.0 << 58500.01 << QList<int>{39};
    QTest::newRow("P 0, m 12, 2000000") << 0.0 << 12.0 << 2000000.0 << QList<int>{41};
    QTest::newRow("P 700000, m 12, 50000") << 700000.0 << 12.0 << 50000.0 << QList<int>{2};
    QTest::newRow("P 700000, m 12, 70000") << 700000.0 << 12.0 << 70000.0 << QList<int>{5};
    QTest::newRow("P 700000, m 12, 800000") << 700000.0 << 12.0 << 800000.0 << QList<int>{42};
    // Range 42 ends where the bonus room is full: 58500 x 12 + (960000 - 700000) = 962000, the
    // bound itself included.
    QTest::newRow("P 700000, m 12, 962000") << 700000.0 << 12.0 << 962000.0 << QList<int>{42};
    QTest::newRow("P 700000, m 12, 962000.01") << 700000.0 << 12.0 << 962000.01 << QList<int>{43};
    QTest::newRow("P 700000, m 12, 1500000") << 700000.0 << 12.0 << 1500000.0 << QList<int>{44};
    QTest::newRow("P 960000 empties range 42") << 960000.0 << 12.0 << 702000.01 << QList<int>{43};
    QTest::newRow("P 1000000, m 12, 900000") << 1e6 << 12.0 << 900000.0 << QList<int>{45};
    QTest::newRow("P 1000000, m 12, 1200000") << 1e6 << 12.0 << 1200000.0 << QList<int>{46};
    // Where two ways of working out the same bound differ in the last bit:
    // (8000 x 2 + 36000) + 16382.51 is 68382.51, 8000 x 2 + (36000 + 16382.51)
    // one bit more.
    QTest::newRow("seam of ranges 12 and 13")
        << 1617.49 << 2.0 << 68382.51000000001 << QList<int>{13};
    // With two months there is no range 12 in the chain, so the range just below this seam is 10.
    QTest::newRow("below the seam of ranges 12 and 13")
        << 1617.49 << 2.0 << 68382.51 << QList<int>{10};
    // E(1925, 2250, 0.05) is 506999.9999999999 for m = 12, E' 506999.99999999994.
    QTest::newRow("seam of ranges 22 and 23") << 0.0 << 12.0 << 561000.1 << QList<int>{23};
    // E(8350, 7250, 0.1) is 823999.9999999999 for m = 9, E' 824000.
    QTest::newRow("seam of ranges 36 and 40") << 0.01 << 9.0 << 1244000.09 << QList<int>{40};
}

void TestPlanRanges::holdingRanges() {
    QFETCH(double, P);
    QFETCH(double, m);
    QFETCH(double, S);
    QFETCH(QList<int>, ranges);
    // The leading :: is needed: inside the class the plain name finds the test slot, which hides
    // the helper.
    QCOMPARE(::holdingRanges(P, m, S), ranges);
}

// The values are the monthly wage with its rate and quick deduction, then the bonus with its own.
// In every row m x yuexin + jiangjin1 gives S again, for example 12 x 20500 + 54000 = 300000 for
// range 15. The bonus rate follows the bracket of P and the new bonus together.
void TestPlanRanges::planValues_data() {
    QTest::addColumn<double>("P");
    QTest::addColumn<double>("m");
    QTest::addColumn<double>("S");
    QTest::addColumn<QList<double>>("values"); // the six, yuexin first

    QTest::newRow("range 1") << 0.0 << 12.0 << 30000.0 << QList<double>{2500, 0, 0, 0, 0, 0};
    QTest::newRow("range 2") << 700000.0 << 12.0 << 50000.0
                             << QList<double>{50000.0 / 12, 0.03, 0, 0, 0, 0};
    QTest::newRow("range 3") << 0.0 << 12.0 << 70000.0
                             << QList<double>{5000, 0.03, 0, 10000, 0.03, 0};
    QTest::newRow("range 4") << 0.0 << 12.0 << 100000.0
                             << QList<double>{82000.0 / 12, 0.1, 105, 18000, 0.03, 0};
    QTest::newRow("range 6") << 0.0 << 1.0 << 30500.0
                             << QList<double>{12500, 0.2, 555, 18000, 0.03, 0};
    // Ranges 6 and 8 both hold this pay. The later one is shown, so the wage rises past 12500 into
    // the 25 % bracket.
    QTest::newRow("range 8 after 6")
        << 0.0 << 1.0 << 30500.05 << QList<double>{30500.05 - 18000, 0.25, 1005, 18000, 0.03, 0};
    QTest::newRow("range 10") << 0.0 << 1.0 << 35200.2
                              << QList<double>{8000, 0.1, 105, 35200.2 - 8000, 0.1, 105};
    QTest::newRow("range 11") << 30000.0 << 12.0 << 100000.0
                              << QList<double>{8000, 0.1, 105, 4000, 0.1, 105};
    QTest::newRow("range 14 after 7")
        << 80000.0 << 6.0 << 75000.05 << QList<double>{12500, 0.2, 555, 75000.05 - 75000, 0.2, 555};
    QTest::newRow("range 15, P 0")
        << 0.0 << 12.0 << 300000.0 << QList<double>{20500, 0.25, 1005, 54000, 0.1, 105};
    // The same range as the row above, but the bonus fills a different room: 108000 - 80000 =
    // 28000 in place of 54000. Together with P it reaches bracket 3, hence 20 % and not 10 %.
    QTest::newRow("range 15, P 80000")
        << 80000.0 << 12.0 << 300000.0 << QList<double>{272000.0 / 12, 0.25, 1005, 28000, 0.2, 555};
    QTest::newRow("range 17") << 120000.0 << 4.0 << 200000.0
                              << QList<double>{38500, 0.25, 1005, 46000, 0.25, 1005};
    QTest::newRow("range 24") << 30000.0 << 1.0 << 100000.0
                              << QList<double>{22000, 0.25, 1005, 78000, 0.2, 555};
    QTest::newRow("range 25") << 30000.0 << 2.0 << 160000.0
                              << QList<double>{41000, 0.3, 2755, 78000, 0.2, 555};
    QTest::newRow("range 39") << 500000.0 << 3.0 << 400000.0
                              << QList<double>{80000, 0.35, 5505, 160000, 0.3, 2755};
    // A bonus of 0 from an empty room still carries the rate and deduction of P's bracket, unlike
    // ranges 1, 2, 45 and 46, which plan no bonus and leave all three at 0.
    QTest::newRow("range 39, no room")
        << 660000.0 << 1.0 << 58500.01 << QList<double>{58500.01, 0.35, 5505, 0, 0.3, 2755};
    QTest::newRow("range 41") << 0.0 << 12.0 << 2000000.0
                              << QList<double>{1340000.0 / 12, 0.45, 13505, 660000, 0.3, 2755};
    QTest::newRow("range 42") << 700000.0 << 12.0 << 800000.0
                              << QList<double>{58500, 0.35, 5505, 98000, 0.35, 5505};
    QTest::newRow("range 43") << 700000.0 << 12.0 << 1000000.0
                              << QList<double>{740000.0 / 12, 0.35, 5505, 260000, 0.35, 5505};
    QTest::newRow("range 44") << 700000.0 << 12.0 << 1500000.0
                              << QList<double>{1240000.0 / 12, 0.45, 13505, 260000, 0.35, 5505};
    QTest::newRow("range 45") << 1e6 << 12.0 << 900000.0
                              << QList<double>{75000, 0.35, 5505, 0, 0, 0};
    QTest::newRow("range 46") << 1e6 << 12.0 << 1200000.0
                              << QList<double>{100000, 0.45, 13505, 0, 0, 0};
}

void TestPlanRanges::planValues() {
    QFETCH(double, P);
    QFETCH(double, m);
    QFETCH(double, S);
    QFETCH(QList<double>, values);
    const PlanValues shown = shownPlan(P, m, S);
    // Exact: each value is at most one subtraction and one division.
    QCOMPARE((QList<double>{shown.yuexin, shown.shuilv, shown.susuanlv, shown.jiangjin1,
                            shown.shuilv1, shown.susuanlv1}),
             values);
}

// For each bracket of the paid bonuses and month count, the ranges follow one
// another as the pay grows, each starting where the one before ends.
void TestPlanRanges::chainOfRanges_data() {
    QTest::addColumn<double>("P");
    QTest::addColumn<int>("firstMonth");
    QTest::addColumn<int>("lastMonth");
    QTest::addColumn<QList<int>>("chain");

    // One P inside each bracket, with room enough for every range to show.
    const double in1 = 0, in2 = 20000, in3 = 60000, in4 = 200000, in5 = 500000, in6 = 700000,
                 in7 = 1e6;
    // Months are grouped where the chain is the same. For each bracket the groups cover months 1
    // to 12 without a gap, and a higher bracket needs fewer of them: five for brackets 1 and 2,
    // four for bracket 3, two for bracket 4 and one from there on.
    QTest::newRow("x0 1, m 1") << in1 << 1 << 1
                               << QList<int>{1,  2,  3,  4,  6,  8,  10, 13, 15, 18, 20,
                                             24, 25, 26, 27, 30, 33, 34, 35, 37, 38, 41};
    QTest::newRow("x0 1, m 2") << in1 << 2 << 2
                               << QList<int>{1,  2,  3,  4,  6,  8,  10, 13, 15, 18, 20,
                                             24, 25, 28, 31, 33, 34, 35, 37, 38, 41};
    QTest::newRow("x0 1, m 3 to 4")
        << in1 << 3 << 4
        << QList<int>{1, 2, 3, 4, 9, 12, 13, 15, 22, 23, 25, 28, 31, 33, 34, 35, 37, 38, 41};
    QTest::newRow("x0 1, m 5 to 6")
        << in1 << 5 << 6
        << QList<int>{1, 2, 3, 4, 9, 12, 13, 15, 22, 23, 29, 32, 33, 34, 35, 37, 38, 41};
    QTest::newRow("x0 1, m 7 to 12")
        << in1 << 7 << 12
        << QList<int>{1, 2, 3, 4, 9, 12, 13, 15, 22, 23, 29, 32, 33, 34, 36, 40, 41};
    QTest::newRow("x0 2, m 1") << in2 << 1 << 1
                               << QList<int>{1,  2,  5,  11, 13, 15, 18, 20, 24, 25,
                                             26, 27, 30, 33, 34, 35, 37, 38, 41};
    QTest::newRow("x0 2, m 2") << in2 << 2 << 2 << QList<int>{1,  2,  5,  11, 13, 15, 18, 20, 24,
                                                              25, 28, 31, 33, 34, 35, 37, 38, 41};
    QTest::newRow("x0 2, m 3 to 4")
        << in2 << 3 << 4
        << QList<int>{1, 2, 5, 11, 13, 15, 22, 23, 25, 28, 31, 33, 34, 35, 37, 38, 41};
    QTest::newRow("x0 2, m 5 to 6")
        << in2 << 5 << 6 << QList<int>{1, 2, 5, 11, 13, 15, 22, 23, 29, 32, 33, 34, 35, 37, 38, 41};
    QTest::newRow("x0 2, m 7 to 12")
        << in2 << 7 << 12 << QList<int>{1, 2, 5, 11, 13, 15, 22, 23, 29, 32, 33, 34, 36, 40, 41};
    QTest::newRow("x0 3, m 1") << in3 << 1 << 1 << QList<int>{1,  2,  5,  7,  14, 15, 25, 26,
                                                              27, 30, 33, 34, 35, 37, 38, 41};
    QTest::newRow("x0 3, m 2 to 4")
        << in3 << 2 << 4 << QList<int>{1, 2, 5, 7, 14, 15, 25, 28, 31, 33, 34, 35, 37, 38, 41};
    QTest::newRow("x0 3, m 5 to 6")
        << in3 << 5 << 6 << QList<int>{1, 2, 5, 7, 14, 15, 29, 32, 33, 34, 35, 37, 38, 41};
    QTest::newRow("x0 3, m 7 to 12")
        << in3 << 7 << 12 << QList<int>{1, 2, 5, 7, 14, 15, 29, 32, 33, 34, 36, 40, 41};
    QTest::newRow("x0 4, m 1 to 6")
        << in4 << 1 << 6 << QList<int>{1, 2, 5, 7, 16, 17, 33, 34, 35, 37, 38, 41};
    QTest::newRow("x0 4, m 7 to 12")
        << in4 << 7 << 12 << QList<int>{1, 2, 5, 7, 16, 17, 33, 34, 36, 40, 41};
    QTest::newRow("x0 5") << in5 << 1 << 12 << QList<int>{1, 2, 5, 7, 16, 19, 21, 39, 41};
    QTest::newRow("x0 6") << in6 << 1 << 12 << QList<int>{1, 2, 5, 7, 16, 19, 42, 43, 44};
    QTest::newRow("x0 7") << in7 << 1 << 12 << QList<int>{1, 2, 5, 7, 16, 19, 45, 46};
}

// Walks S upwards from 0 for each month count of the row and notes the range shown whenever it
// changes. A range that is skipped, out of turn or coming back later therefore shows up as a
// different list.
void TestPlanRanges::chainOfRanges() {
    QFETCH(double, P);
    QFETCH(int, firstMonth);
    QFETCH(int, lastMonth);
    QFETCH(QList<int>, chain);

    const Rooms rooms = placeBonuses(P);
    for (int m = firstMonth; m <= lastMonth; ++m) {
        // Steps finer than the narrowest range (1700 wide: range 8 with two
        // months), up to well into the last range.
        const double top = 83500.0 * m + 1.2e6;
        QList<int> seen;
        for (double S = 0; S < top; S += 97.3) {
            // Ranges are numbered from 1, so 0 left after the call means that no range held this
            // pay, a gap in the chain. Where two overlap, the last one counts, as in shownPlan.
            int shown = 0;
            forEachHoldingRange(PlanCase{S, double(m), rooms},
                                [&](int number, const PlanValues &) { shown = number; });
            if (shown == 0)
                QFAIL(qPrintable(QString("no plan for m %1, S %2").arg(m).arg(S, 0, 'f', 2)));
            if (seen.isEmpty() || seen.last() != shown)
                seen.append(shown);
        }
        QCOMPARE(seen, chain);
    }
}

// The row at index i carries number i + 1. A search from the end of the table thus meets the
// highest number first, which is the same range that a forward walk leaves as its last.
void TestPlanRanges::tableIsInNumberOrder() {
    for (std::size_t i = 0; i < kPlanRanges.size(); ++i)
        QCOMPARE(kPlanRanges[i].number, int(i) + 1);
}

// The bonus found from the end of the table is the one the sheet of the
// whole plan shows, to the last bit, on pays anywhere and near the bounds.
void TestPlanRanges::planBonusIsTheSheetsBonus() {
    // The fixed seed makes a failing case come back when the same build is run again.
    std::mt19937_64 random(2011);
    const double kBounds[] = {0, 18000, 54000, 108000, 420000, 660000, 960000};
    for (int i = 0; i < tovanic::test::sharedCount(40000); ++i) {
        const int m = 1 + int(random() % 12);
        // A third of the cases have no paid bonuses. The others are split evenly between a bracket
        // bound shifted by -2 to 2, which at bound 0 can make P negative, and an amount in cents
        // below 1500000.
        const double P = random() % 3 == 0 ? 0
                         : random() % 2    ? kBounds[random() % 7] + double(random() % 5) - 2
                                           : double(random() % 150000000) / 100;
        const double S = random() % 2 ? double(random() % 300000000) / 100
                                      : 8000.0 * m + kBounds[random() % 7] - P +
                                            double(random() % 41 - 20) / 100;
        const AnnualPlan plan = planFor(S, m, P);
        const std::optional<double> bonus = planBonus(S, m, P);
        // Has to come before the comparison below: a mismatch ends the test here, so plan.sheet is
        // only read when it holds a value. Having no bonus must also mean having no sheet.
        QCOMPARE(bonus.has_value(), plan.sheet.has_value());
        if (bonus)
            QVERIFY2(std::memcmp(&*bonus, &plan.sheet->bonus, sizeof(double)) == 0,
                     qPrintable(QString("S %1, m %2, P %3").arg(S, 0, 'f', 2).arg(m).arg(P)));
    }
}

// These tests need no application object. The moc include has to stay below the class, because
// Q_OBJECT is used in a source file and the generated code needs the full class definition.
QTEST_APPLESS_MAIN(TestPlanRanges)
#include "tst_plan_ranges.moc"
