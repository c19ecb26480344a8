// The plan of a year under the rules of 2019: the annual table on and beside
// its bounds, the tax office's example of cumulative withholding, plans and
// settlements worked by hand, and the bonus, the withholding and the
// settlement against a brute force over every cent with tax tables of the
// test's own.
#include "core/cents_engine/annual_plan_2019.h"
#include "core/cents_engine/settlement_2019.h"
#include "support/notice_tables.h"
#include "support/work_share.h"

#include <QtTest>

#include <iterator>
#include <random>
#include <span>
#include <vector>

using namespace tovanic::cents;

namespace oracle {

using tovanic::test::notice::cents;
// The year's taxable income, and the monthly-converted table whose row one
// twelfth of a bonus picks.
constexpr const auto &kYear = tovanic::test::notice::kYear2019;
constexpr const auto &kBonus = tovanic::test::notice::kOctober2018;
constexpr std::size_t kRows = std::size(kYear);

long long exact(std::span<const tovanic::test::notice::Row> rows, long long amount,
                long long scale) {
    return tovanic::test::notice::exactTax(rows, amount, scale);
}

long long yearTax(long long taxable) {
    return cents(exact(kYear, taxable, 1));
}

long long bonusTax(long long bonus) {
    return cents(exact(kBonus, bonus, 12));
}

struct Least {
    long long total = -1, smallest = -1;
    long long unroundedTotal = -1, unrounded = -1;
};

// Every bonus from 0 to S, T0 the year's taxable income with no bonus (it
// may be below 0); the rows follow b as it grows.
Least scan(long long S, long long T0) {
    std::size_t bonusRow = 0, yearRow = kRows - 1;
    Least least;
    for (long long b = 0; b <= S; ++b) {
        while (kBonus[bonusRow].upper >= 0 && b > kBonus[bonusRow].upper * 1200)
            ++bonusRow;
        const long long taxable = T0 - b;
        while (yearRow > 0 && taxable <= kYear[yearRow - 1].upper * 100)
            --yearRow;
        const long long bonusExact =
            b * kBonus[bonusRow].percent - kBonus[bonusRow].deduction * 10000;
        const long long yearExact =
            taxable <= 0 ? 0 : taxable * kYear[yearRow].percent - kYear[yearRow].deduction * 10000;
        const long long total = cents(bonusExact) + cents(yearExact);
        if (least.total < 0 || total < least.total) {
            least.total = total;
            least.smallest = b;
        }
        if (least.unrounded < 0 || bonusExact + yearExact < least.unroundedTotal) {
            least.unroundedTotal = bonusExact + yearExact;
            least.unrounded = b;
        }
    }
    return least;
}

} // namespace oracle

class TestAnnualPlan2019 : public QObject {
    Q_OBJECT

  private slots:
    void annualTaxOnTheBounds_data();
    void annualTaxOnTheBounds();
    void separateBonusTax_data();
    void separateBonusTax();
    void withholdingOfTheTaxOfficesExample();
    void withholdingOfWagesAtTheAllowance_data();
    void withholdingOfWagesAtTheAllowance();
    void plansWorkedByHand_data();
    void plansWorkedByHand();
    void settlementsWorkedByHand_data();
    void settlementsWorkedByHand();
    void aHireInJulyOnTheOldPlan();
    void everyCentOfSmallPays();
    void everyCentAcrossTheFirstBonusBound();
    void everyCentNearTheSearchsShortcuts_data();
    void everyCentNearTheSearchsShortcuts();
};

void TestAnnualPlan2019::annualTaxOnTheBounds_data() {
    QTest::addColumn<qint64>("taxable");
    QTest::addColumn<qint64>("tax");
    // Exact tax in yuan in the name: taxable x rate - deduction.
    QTest::newRow("0") << qint64(0) << qint64(0);
    QTest::newRow("16.50: 0.495 up") << qint64(1650) << qint64(50);
    QTest::newRow("36000: 1080") << qint64(3600000) << qint64(108000);
    QTest::newRow("36000.01: 1080.001") << qint64(3600001) << qint64(108000);
    QTest::newRow("36000.05: 1080.005 up") << qint64(3600005) << qint64(108001);
    QTest::newRow("144000.01: 11880.002") << qint64(14400001) << qint64(1188000);
    QTest::newRow("300000.01: 43080.0025") << qint64(30000001) << qint64(4308000);
    QTest::newRow("420000.01: 73080.003") << qint64(42000001) << qint64(7308000);
    QTest::newRow("660000.01: 145080.0035") << qint64(66000001) << qint64(14508000);
    QTest::newRow("960000: 250080") << qint64(96000000) << qint64(25008000);
    QTest::newRow("960000.01: 250080.0045") << qint64(96000001) << qint64(25008000);
    QTest::newRow("960000.11: 250080.0495 up") << qint64(96000011) << qint64(25008005);
}

void TestAnnualPlan2019::annualTaxOnTheBounds() {
    QFETCH(qint64, taxable);
    QFETCH(qint64, tax);
    QCOMPARE(annualTax2019(taxable), tax);
}

void TestAnnualPlan2019::separateBonusTax_data() {
    QTest::addColumn<qint64>("bonus");
    QTest::addColumn<qint64>("tax");
    // Exact tax in yuan in the name: bonus x rate - deduction, the row of
    // one twelfth of the bonus.
    QTest::newRow("0") << qint64(0) << qint64(0);
    QTest::newRow("35999.83: 1079.9949") << qint64(3599983) << qint64(107999);
    QTest::newRow("36000: 1080") << qint64(3600000) << qint64(108000);
    QTest::newRow("36000.01: 3390.001") << qint64(3600001) << qint64(339000);
    QTest::newRow("420000: 102340, one twelfth on the bound")
        << qint64(42000000) << qint64(10234000);
    QTest::newRow("420000.01: 121590.003") << qint64(42000001) << qint64(12159000);
}

void TestAnnualPlan2019::separateBonusTax() {
    QFETCH(qint64, bonus);
    QFETCH(qint64, tax);
    QCOMPARE(separateBonusTax2019(bonus), tax);
}

// 30000 a month from January, 4500 of special deductions and 2000 of
// special additional deductions a month: January 18500 at 3 %, 555;
// February 37000 x 10 % - 2520 = 1180, less 555: 625; March 55500 x 10 % -
// 2520 = 3030, less 1180: 1850.
void TestAnnualPlan2019::withholdingOfTheTaxOfficesExample() {
    AnnualInputs2019 in;
    in.special = 450000;
    in.additional = 200000;
    const Cents wages[] = {3000000, 3000000, 3000000};
    QCOMPARE(withholdMonths2019(in, wages), (std::vector<Cents>{55500, 62500, 185000}));
    // From April, with January to March paid and withheld.
    in.wagesPaid = 9000000;
    in.withheld = 303000;
    in.monthsWorked = 3;
    // April 74000 x 10 % - 2520 = 4880, less 3030: 1850.
    const Cents april[] = {3000000};
    QCOMPARE(withholdMonths2019(in, april), std::vector<Cents>{185000});
}

// Folded plans whose wages are at or below the month's allowance, or a cent
// above it in the first months, after months already worked and withheld
// nothing: only a month of a rising taxable income withholds after the
// first.
void TestAnnualPlan2019::withholdingOfWagesAtTheAllowance_data() {
    QTest::addColumn<qint64>("wagesPaid");
    QTest::addColumn<int>("monthsWorked");
    QTest::addColumn<qint64>("pay");
    QTest::addColumn<int>("months");
    QTest::addColumn<std::vector<Cents>>("withholding");
    // April 35000 less 20000: 15000 at 3 %, 450; the same every month after.
    std::vector<Cents> april(9, 0);
    april[0] = 45000;
    QTest::newRow("at the allowance from April")
        << qint64(3000000) << 3 << qint64(4500000) << 9 << april;
    // April 34000 less 20000: 420; May 13000, 390, less 420: nothing, and
    // less every month after.
    std::vector<Cents> below(8, 0);
    below[0] = 42000;
    QTest::newRow("below the allowance from April")
        << qint64(3000000) << 3 << qint64(3200000) << 8 << below;
    // 5000.01, 5000.01 and 5000 from October on 55000.82: October 10000.83
    // taxable, 300.0249, 300.02; November 10000.84, 300.0252, 300.03: a
    // cent; December the same.
    QTest::newRow("a cent above the allowance in the first months")
        << qint64(5500082) << 9 << qint64(1500002) << 3 << std::vector<Cents>{30002, 1, 0};
}

void TestAnnualPlan2019::withholdingOfWagesAtTheAllowance() {
    QFETCH(qint64, wagesPaid);
    QFETCH(int, monthsWorked);
    QFETCH(qint64, pay);
    QFETCH(int, months);
    QFETCH(std::vector<Cents>, withholding);
    AnnualInputs2019 in;
    in.wagesPaid = wagesPaid;
    in.monthsWorked = monthsWorked;
    in.pay = pay;
    in.months = months;
    in.foldBonus = true;
    const AnnualPlan2019 plan = planAnnual2019(in);
    QCOMPARE(std::vector<Cents>(plan.withholding.begin(), plan.withholding.begin() + months),
             withholding);
}

void TestAnnualPlan2019::plansWorkedByHand_data() {
    QTest::addColumn<qint64>("pay");
    QTest::addColumn<int>("months");
    QTest::addColumn<qint64>("paidBonus");
    QTest::addColumn<qint64>("wagesPaid");
    QTest::addColumn<qint64>("withheld");
    QTest::addColumn<int>("monthsWorked");
    QTest::addColumn<bool>("fold");
    QTest::addColumn<qint64>("smallest"); // the smallest bonus of the least tax
    QTest::addColumn<qint64>("bonus");
    QTest::addColumn<std::vector<Cents>>("withholding");
    QTest::addColumn<qint64>("comprehensive");
    QTest::addColumn<qint64>("bonusTax");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("paidBonusTax");
    QTest::addColumn<qint64>("folded");
    // 120000 from January: all wages leave 60000 taxable, 6000 - 2520 =
    // 3480. A bonus pays 3 % against 10 % until the year's taxable income is
    // down to 36000: 24000, 720, and 1080 on the year, 1800; up to 36000 of
    // bonus the rates match. Before rounding 24000 is the first least; in
    // cents 4 cents less cost the same (36000.04: 1080.004, 1080.00;
    // 23999.96: 719.9988, 720.00), 5 cents a cent more. The months get
    // 8000 each: 3000 a month taxable, 90 withheld each.
    QTest::newRow("120000 from January: 24000, not 23999.96")
        << qint64(12000000) << 12 << qint64(0) << qint64(0) << qint64(0) << 0 << false
        << qint64(2399996) << qint64(2400000) << std::vector<Cents>(12, 9000) << qint64(108000)
        << qint64(72000) << qint64(180000) << qint64(0) << qint64(348000);
    // The same, folded: 10000 a month, 5000 a month taxable: 150 a month
    // to July (35000), then August 40000, 1480 less 1050: 430, and 500 a
    // month after.
    std::vector<Cents> tenThousand(7, 15000);
    tenThousand.push_back(43000);
    tenThousand.insert(tenThousand.end(), 4, 50000);
    QTest::newRow("120000 from January, folded")
        << qint64(12000000) << 12 << qint64(0) << qint64(0) << qint64(0) << 0 << true << qint64(0)
        << qint64(0) << tenThousand << qint64(348000) << qint64(0) << qint64(348000) << qint64(0)
        << qint64(348000);
    // A bonus of 10000 paid (300 on its own): everything else is wages.
    QTest::newRow("120000 from January, a bonus paid")
        << qint64(12000000) << 12 << qint64(1000000) << qint64(0) << qint64(0) << 0 << false
        << qint64(0) << qint64(0) << tenThousand << qint64(348000) << qint64(0) << qint64(348000)
        << qint64(30000) << qint64(348000);
    // 20000 a month January to June, 6480 withheld (90000 taxable: 9000 -
    // 2520); 12000 left for six months. The year's taxable income is 72000
    // less the bonus, at 10 % all the way: the whole 12000 as bonus, 360,
    // and 60000 taxable, 3480: 3840, 6480 withheld, 2640 back. 11999.96
    // costs the same (60000.04: 3480.004; 359.9988), 11999.95 a cent more.
    // No wages are left and the months withhold nothing.
    QTest::newRow("12000 in the second half: all bonus")
        << qint64(1200000) << 6 << qint64(0) << qint64(12000000) << qint64(648000) << 6 << false
        << qint64(1199996) << qint64(1200000) << std::vector<Cents>(6, 0) << qint64(348000)
        << qint64(36000) << qint64(-264000) << qint64(0) << qint64(-180000);
}

void TestAnnualPlan2019::plansWorkedByHand() {
    AnnualInputs2019 in;
    QFETCH(qint64, pay);
    QFETCH(int, months);
    QFETCH(qint64, paidBonus);
    QFETCH(qint64, wagesPaid);
    QFETCH(qint64, withheld);
    QFETCH(int, monthsWorked);
    QFETCH(bool, fold);
    QFETCH(qint64, smallest);
    QFETCH(qint64, bonus);
    QFETCH(std::vector<Cents>, withholding);
    QFETCH(qint64, comprehensive);
    QFETCH(qint64, bonusTax);
    QFETCH(qint64, total);
    QFETCH(qint64, paidBonusTax);
    QFETCH(qint64, folded);
    in.pay = pay;
    in.months = months;
    in.paidBonus = paidBonus;
    in.wagesPaid = wagesPaid;
    in.withheld = withheld;
    in.monthsWorked = monthsWorked;
    in.foldBonus = fold;
    // The least tax at the smallest bonus of it, and at the plan's.
    QCOMPARE(yearTax2019(in, bonus), yearTax2019(in, smallest));
    if (smallest > 0)
        QVERIFY(yearTax2019(in, smallest - 1) > yearTax2019(in, smallest));
    const AnnualPlan2019 plan = planAnnual2019(in);
    QCOMPARE(plan.bonus, bonus);
    QCOMPARE(std::vector<Cents>(plan.withholding.begin(), plan.withholding.begin() + months),
             withholding);
    Cents sum = 0;
    for (Cents due : withholding)
        sum += due;
    QCOMPARE(plan.monthsWithheld, sum);
    QCOMPARE(plan.comprehensiveTax, comprehensive);
    QCOMPARE(plan.bonusTax, bonusTax);
    QCOMPARE(plan.total, total);
    QCOMPARE(plan.paidBonusTax, paidBonusTax);
    QCOMPARE(plan.foldedTotal, folded);
    QCOMPARE(plan.saving, folded - total);
}

namespace {

// A row of settlementsWorkedByHand: the inputs that differ from a year here
// from January with nothing before.
struct Row {
    Cents pay = 0;
    int months = 12;
    int monthsWorked = -1; // -1: 12 - months
    Cents special = 0;
    Cents paidBonus = 0;
    Cents otherIncome = 0;
    bool firstJob = false;
    bool lowIncomeLastYear = false;
    bool fold = false;
};

} // namespace

Q_DECLARE_METATYPE(Row)

void TestAnnualPlan2019::settlementsWorkedByHand_data() {
    QTest::addColumn<Row>("row");
    QTest::addColumn<qint64>("bonus");
    QTest::addColumn<std::vector<Cents>>("withholding"); // empty: only their sum is checked
    QTest::addColumn<qint64>("monthsWithheld");
    QTest::addColumn<qint64>("comprehensive");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("folded");
    QTest::addColumn<qint64>("settled"); // 汇算应纳税额
    QTest::addColumn<qint64>("prepaid");
    QTest::addColumn<int>("exemption");
    QTest::addColumn<int>("cheaper");
    const int none = int(SettlementExemption::None);
    const int income = int(SettlementExemption::IncomeAtMost);
    const int due = int(SettlementExemption::DueAtMost);
    const int apart = int(BonusTaxation::Apart);
    const int folded = int(BonusTaxation::Folded);
    // Hired in July, 240000 for six months. The settlement deducts 60000:
    // 240000 - b - 60000 at 20 % against a bonus at 3 % up to 36000: b =
    // 36000, 144000 x 10 % - 2520 = 11880 and 1080, 12960. All wages:
    // 180000 x 20 % - 16920 = 19080. The months withhold on 5000 a month
    // here: wages 34000, cumulative taxable 29000 (870), 58000 (5800 -
    // 2520 = 3280: 2410), 87000 (6180: 2900), 116000 (9080: 2900), 145000
    // (29000 - 16920 = 12080: 3000), 174000 (17880: 5800); 17880 and 1080
    // withheld, 6000 back.
    QTest::newRow("hired in July: a refund")
        << Row{24000000, 6, 0} << qint64(3600000)
        << std::vector<Cents>{87000, 241000, 290000, 290000, 300000, 580000} << qint64(1788000)
        << qint64(1188000) << qint64(1296000) << qint64(1908000) << qint64(1296000)
        << qint64(1896000) << none << apart;
    // The first job of the year from July, 120000 in six months, 2000 of
    // special deductions a month, all wages: December's cumulative
    // 120000 - 5000 x 12 - 2000 x 6 = 48000, 4800 - 2520 = 2280 in all;
    // month by month 20000 - 35000 - 2000, 40000 - 40000 - 4000: nothing;
    // 9000: 270; 22000: 660, 390; 35000: 1050, 390; 48000: 1230. The
    // settlement's 48000 too: nothing due.
    QTest::newRow("first job from July, special 2000, folded")
        << Row{12000000, 6, 0, 200000, 0, 0, true, false, true} << qint64(0)
        << std::vector<Cents>{0, 0, 27000, 39000, 39000, 123000} << qint64(228000) << qint64(228000)
        << qint64(228000) << qint64(228000) << qint64(228000) << qint64(228000) << due << apart;
    // The same with a bonus: 48000 - b at 10 % against 3 % until 36000: b =
    // 12000, 1080 + 360 = 1440 (to b = 36000 both are 3 %, the first least
    // kept). Wages 18000: 18000 - 35000 - 2000, 36000 - 40000 - 4000:
    // nothing; 3000: 90; 14000: 420, 330; 25000: 750, 330; 36000: 1080, 330.
    QTest::newRow("first job from July, special 2000")
        << Row{12000000, 6, 0, 200000, 0, 0, true} << qint64(1200000)
        << std::vector<Cents>{0, 0, 9000, 33000, 33000, 33000} << qint64(108000) << qint64(108000)
        << qint64(144000) << qint64(228000) << qint64(144000) << qint64(144000) << due << apart;
    // 84000 a year, 1000 special, 60000 deducted from January: 7000 a
    // month; the cumulative taxable 6000 k - 60000 is not above 0 to
    // October; November 6000: 180; December 12000: 360, 180. The
    // settlement: 84000 - 60000 - 12000 = 12000 at 3 %, 360; a bonus at 3 %
    // too saves nothing.
    QTest::newRow("60000 from January")
        << Row{8400000, 12, -1, 100000, 0, 0, false, true} << qint64(0)
        << std::vector<Cents>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 18000, 18000} << qint64(36000)
        << qint64(36000) << qint64(36000) << qint64(36000) << qint64(36000) << qint64(36000) << due
        << apart;
    // 96000 here and 20000 from another payer who withheld nothing: 56000 -
    // b at 10 % against 3 %: b = 20000, 1080 + 600 = 1680; all wages 5600 -
    // 2520 = 3080. The months withhold on 76000 - 60000 = 16000: 480. Due
    // 1680 - 480 - 600 = 600, on an income of 76000 + 20000: exempt.
    QTest::newRow("600 due on 96000: exempt by the income")
        << Row{9600000, 12, -1, 0, 0, 2000000} << qint64(2000000) << std::vector<Cents>{}
        << qint64(48000) << qint64(108000) << qint64(168000) << qint64(308000) << qint64(168000)
        << qint64(108000) << income << apart;
    // 160000 here, 3000 elsewhere: 103000 - b at 10 % against 3 % to b =
    // 36000: 67000, 6700 - 2520 = 4180, and 1080; all wages 7780. The
    // months: 124000 - 60000 = 64000, 3880. Due 5260 - 3880 - 1080 = 300 on
    // 127000: exempt by the 400.
    QTest::newRow("300 due on 127000: exempt by the 400")
        << Row{16000000, 12, -1, 0, 0, 300000} << qint64(3600000) << std::vector<Cents>{}
        << qint64(388000) << qint64(418000) << qint64(526000) << qint64(778000) << qint64(526000)
        << qint64(496000) << due << apart;
    // A bonus of 36000 paid (1080 on its own), 24000 of wages: nothing on
    // them; folded, 60000 - 60000 is nothing too: 并入 is cheaper.
    QTest::newRow("a paid bonus cheaper folded")
        << Row{2400000, 12, -1, 0, 3600000} << qint64(0) << std::vector<Cents>(12, 0) << qint64(0)
        << qint64(0) << qint64(0) << qint64(0) << qint64(108000) << qint64(108000) << due << folded;
    // 60000.17: 0.17 taxable, 0.01 of tax; a bonus of 0.16 would save it,
    // less than a yuan: none.
    QTest::newRow("60000.17: no bonus for a cent")
        << Row{6000017} << qint64(0) << std::vector<Cents>{} << qint64(1) << qint64(1) << qint64(1)
        << qint64(1) << qint64(1) << qint64(1) << due << apart;
}

void TestAnnualPlan2019::settlementsWorkedByHand() {
    QFETCH(Row, row);
    QFETCH(qint64, bonus);
    QFETCH(std::vector<Cents>, withholding);
    QFETCH(qint64, monthsWithheld);
    QFETCH(qint64, comprehensive);
    QFETCH(qint64, total);
    QFETCH(qint64, folded);
    QFETCH(qint64, settled);
    QFETCH(qint64, prepaid);
    QFETCH(int, exemption);
    QFETCH(int, cheaper);
    AnnualInputs2019 in;
    in.pay = row.pay;
    in.months = row.months;
    in.monthsWorked = row.monthsWorked < 0 ? 12 - row.months : row.monthsWorked;
    in.special = row.special;
    in.paidBonus = row.paidBonus;
    in.otherIncome = row.otherIncome;
    in.firstJob = row.firstJob;
    in.lowIncomeLastYear = row.lowIncomeLastYear;
    in.foldBonus = row.fold;
    const AnnualPlan2019 plan = planAnnual2019(in);
    QCOMPARE(plan.bonus, bonus);
    if (!withholding.empty())
        QCOMPARE(std::vector<Cents>(plan.withholding.begin(), plan.withholding.begin() + in.months),
                 withholding);
    QCOMPARE(plan.monthsWithheld, monthsWithheld);
    QCOMPARE(plan.comprehensiveTax, comprehensive);
    QCOMPARE(plan.total, total);
    QCOMPARE(plan.foldedTotal, folded);
    const Settlement2019 settlement = settle2019(in, plan, 2024);
    QCOMPARE(settlement.tax, settled);
    QCOMPARE(settlement.prepaid, prepaid);
    QCOMPARE(settlement.due, settled - prepaid);
    QCOMPARE(int(settlement.exemption), exemption);
    QCOMPARE(int(settlement.cheaper), cheaper);
}

// The plan of the hire in July on 5000 a month here, as it was, paid 66000
// as the bonus: at the settlement 240000 - 66000 - 60000 = 114000, 11400 -
// 2520 = 8880, and 66000 (5500 a twelfth) x 10 % - 210 = 6390: 15270, more
// than the settlement's least.
void TestAnnualPlan2019::aHireInJulyOnTheOldPlan() {
    AnnualInputs2019 in;
    in.pay = 24000000;
    in.months = 6;
    QCOMPARE(yearTax2019(in, 6600000), Cents(1527000));
    QCOMPARE(yearTax2019(in, optimalBonus2019(in)), Cents(1296000));
}

namespace {

// The plan against the scan and the oracle's own withholding and
// settlement, of the tax year 2024.
void check(const AnnualInputs2019 &in) {
    const QByteArray where =
        "S " + QByteArray::number(in.pay) + ", m " + QByteArray::number(in.months) + ", worked " +
        QByteArray::number(in.monthsWorked) + ", paid " + QByteArray::number(in.wagesPaid) +
        ", deductions " + QByteArray::number(in.special) + " + " +
        QByteArray::number(in.additional) + " + " + QByteArray::number(in.yearCapped) + " to " +
        QByteArray::number(in.yearCap) + ", other " + QByteArray::number(in.otherIncome) + ", P " +
        QByteArray::number(in.paidBonus) + (in.firstJob ? ", first job" : "") +
        (in.lowIncomeLastYear ? ", low income" : "") + (in.foldBonus ? ", folded" : "");
    // The deductions of the first k months here, the allowance apart.
    const auto deductions = [&](long long k) {
        return (in.special + in.additional) * k +
               std::min<long long>(in.yearCapped * k, in.yearCap);
    };
    const long long here = in.monthsWorked + in.months;
    // The settlement: 60000 for the year, whatever the months here.
    const long long T0 = in.wagesPaid + in.pay + in.otherIncome - 6000000 - deductions(here);
    const oracle::Least least = oracle::scan(in.pay, T0);
    QVERIFY2(unroundedOptimumBonus2019(in) == least.unrounded,
             where + ": unrounded optimum " + QByteArray::number(unroundedOptimumBonus2019(in)) +
                 ", scan " + QByteArray::number(least.unrounded));
    long long bonus = 0;
    if (in.paidBonus == 0 && !in.foldBonus) {
        const long long atUnrounded =
            oracle::bonusTax(least.unrounded) + oracle::yearTax(T0 - least.unrounded);
        bonus = atUnrounded == least.total ? least.unrounded : least.smallest;
        if (oracle::yearTax(T0) - least.total < 100)
            bonus = 0; // less than a yuan saved
    }
    const AnnualPlan2019 plan = planAnnual2019(in);
    QVERIFY2(plan.bonus == bonus, where + ": bonus " + QByteArray::number(plan.bonus) +
                                      ", expected " + QByteArray::number(bonus));
    const long long rest = in.pay - bonus;
    QVERIFY2(plan.wage == rest / in.months && plan.centMoreMonths == rest % in.months, where);
    // Month by month, by the cumulative method.
    long long income = in.wagesPaid, withheld = in.withheld, sum = 0;
    for (std::size_t after = static_cast<std::size_t>(in.months); after < 12; ++after)
        QVERIFY2(plan.withholding[after] == 0,
                 where + ": no month left " + QByteArray::number(after + 1));
    for (int j = 1; j <= in.months; ++j) {
        income += rest / in.months + (j <= rest % in.months ? 1 : 0);
        const long long k = in.monthsWorked + j;
        const long long allowance = in.lowIncomeLastYear ? 6000000
                                    : in.firstJob        ? 500000LL * (12 - in.months + j)
                                                         : 500000 * k;
        const long long due =
            std::max(0LL, oracle::yearTax(income - allowance - deductions(k)) - withheld);
        QVERIFY2(plan.withholding[static_cast<std::size_t>(j - 1)] == due,
                 where + ": month " + QByteArray::number(j));
        withheld += due;
        sum += due;
    }
    const long long before = in.withheld + in.otherWithheld;
    QVERIFY2(plan.monthsWithheld == sum, where);
    QVERIFY2(plan.comprehensiveTax == oracle::yearTax(T0 - bonus), where);
    QVERIFY2(plan.bonusTax == oracle::bonusTax(bonus), where);
    QVERIFY2(plan.total == plan.comprehensiveTax + plan.bonusTax - before, where);
    if (bonus > 0 || in.paidBonus > 0 || in.foldBonus)
        QVERIFY2(plan.total == (bonus > 0 ? least.total : oracle::yearTax(T0)) - before, where);
    QVERIFY2(plan.paidBonusTax == oracle::bonusTax(in.paidBonus), where);
    QVERIFY2(plan.foldedTotal == oracle::yearTax(T0) - before, where);
    QVERIFY2(plan.saving == plan.foldedTotal - plan.total, where);
    // The settlement: each bonus apart, against every bonus folded in.
    const Settlement2019 settled = settle2019(in, plan, 2024);
    const long long tax = plan.comprehensiveTax + plan.bonusTax + plan.paidBonusTax;
    const long long prepaid = before + sum + plan.bonusTax + plan.paidBonusTax;
    QVERIFY2(settled.tax == tax && settled.prepaid == prepaid && settled.due == tax - prepaid,
             where);
    const long long folded = oracle::yearTax(T0 + in.paidBonus);
    QVERIFY2(settled.foldedTax == folded, where);
    QVERIFY2(settled.cheaper == (folded < tax ? BonusTaxation::Folded : BonusTaxation::Apart),
             where);
    const long long due = tax - prepaid;
    const SettlementExemption exemption =
        due < 0 ? SettlementExemption::None
        : due > 0 && in.wagesPaid + rest + in.otherIncome <= 12000000
            ? SettlementExemption::IncomeAtMost
        : due <= 40000 ? SettlementExemption::DueAtMost
                       : SettlementExemption::None;
    QVERIFY2(settled.exemption == exemption, where);
}

// Pays to `most` cents, or `most` either side of `around`; the year's
// taxable income with no bonus near an annual bound or 0, within the pay.
std::vector<AnnualInputs2019> generated(std::uint64_t seed, int count, long long around,
                                        long long most) {
    std::mt19937_64 random(seed);
    const auto below = [&](long long n) { return static_cast<long long>(random() % n); };
    const long long bounds[] = {0, 3600000, 14400000, 30000000, 42000000, 66000000, 96000000};
    std::vector<AnnualInputs2019> cases;
    while (static_cast<int>(cases.size()) < count) {
        AnnualInputs2019 in;
        in.months = 1 + static_cast<int>(below(12));
        in.monthsWorked = below(3) == 0 ? static_cast<int>(below(13 - in.months)) : 12 - in.months;
        in.special = below(2) == 0 ? 0 : below(300001);
        in.additional = below(2) == 0 ? 0 : below(300001);
        if (below(4) == 0) {
            in.yearCapped = below(200001);
            in.yearCap = below(2) == 0 ? 1200000 : 0;
        }
        in.pay = std::max(0LL, around + below(most + 1) - (around > 0 ? most / 2 : 0));
        const long long here = in.monthsWorked + in.months;
        const long long deductions = 6000000 + (in.special + in.additional) * here +
                                     std::min<long long>(in.yearCapped * here, in.yearCap);
        in.otherIncome = below(4) == 0 ? below(5000000) : 0;
        // T0 = wagesPaid + S + other - deductions, near a bound: up to S
        // above it, or a little below.
        const long long T0 = bounds[below(7)] + below(in.pay + 201) - 100;
        in.wagesPaid = below(8) == 0 ? below(2000000)
                                     : std::max(0LL, T0 + deductions - in.pay - in.otherIncome);
        in.withheld = below(3) == 0 ? 0 : below(in.wagesPaid / 8 + 1);
        in.otherWithheld = in.otherIncome > 0 ? below(in.otherIncome / 8 + 1) : 0;
        in.paidBonus = below(12) == 0 ? 1 + below(5000000) : 0;
        in.foldBonus = below(20) == 0;
        const long long rule = below(6);
        in.firstJob = rule == 0;
        in.lowIncomeLastYear = rule == 1;
        cases.push_back(in);
    }
    return cases;
}

} // namespace

// Thousands of pays up to 2000 yuan, the year's taxable income on every
// annual bound.
void TestAnnualPlan2019::everyCentOfSmallPays() {
    for (const AnnualInputs2019 &in :
         generated(20190101, tovanic::test::sharedCount(3000), 0, 200000))
        check(in);
}

// Pays around 36000 yuan, where the bonus's first bracket ends.
void TestAnnualPlan2019::everyCentAcrossTheFirstBonusBound() {
    for (const AnnualInputs2019 &in :
         generated(20181231, tovanic::test::sharedCount(40), 3600000, 200000))
        check(in);
}

// Every pay and taxable income of a few small ranges, each against the
// scan: where a bonus first saves a yuan, at 7 % and at 42 % below the
// annual rate (with the roundings' cent and a half, not without), and
// where the least tax is the floor of the least unrounded one, reached
// below the unrounded optimum, above it or not at all.
void TestAnnualPlan2019::everyCentNearTheSearchsShortcuts_data() {
    QTest::addColumn<qlonglong>("base"); // the first T0
    QTest::addColumn<int>("bases");
    QTest::addColumn<qlonglong>("pay"); // the first S
    QTest::addColumn<int>("pays");
    QTest::newRow("a yuan first saved at 10 %") << 3601500LL << 10 << 1380LL << 61;
    QTest::newRow("a yuan first saved at 45 %") << 96001000LL << 10 << 200LL << 60;
    QTest::newRow("the floor or a cent above, at 3 % both") << 3601500LL << 400 << 2100LL << 1;
}

void TestAnnualPlan2019::everyCentNearTheSearchsShortcuts() {
    QFETCH(qlonglong, base);
    QFETCH(int, bases);
    QFETCH(qlonglong, pay);
    QFETCH(int, pays);
    for (qlonglong T0 = base; T0 < base + bases; ++T0)
        for (qlonglong S = pay; S < pay + pays; ++S) {
            AnnualInputs2019 in;
            in.pay = S;
            in.wagesPaid = T0 + 6000000 - S;
            check(in);
        }
}

QTEST_APPLESS_MAIN(TestAnnualPlan2019)
#include "tst_annual_plan_2019.moc"
