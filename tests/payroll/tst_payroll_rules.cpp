#include "plan_program.h"

#include <QtTest>

// tovanic-plan under each set of rules: --rules, the monthly schedules of
// 2008 and 2018, and the year's plan of 2019.
class TestPayrollRules : public QObject {
    Q_OBJECT

  private slots:
    void monthlySchedules_data();
    void monthlySchedules();
    void annual2019Rows_data();
    void annual2019Rows();
    void annual2019Settlements_data();
    void annual2019Settlements();
    void annual2019Caps_data();
    void annual2019Caps();
    void annual2019BadYesNo_data();
    void annual2019BadYesNo();
    void annual2019Headers_data();
    void annual2019Headers();
    void annual2019SummaryCounts();
    void annual2019BadCells_data();
    void annual2019BadCells();
    void badRulesArguments_data();
    void badRulesArguments();
    void defaultRulesByName();
    void helpListsTheRules();
};

namespace {

const QByteArray kMonthlyPlanHeader =
    "月薪,多一分月数,多一分月税,月税,一次性奖金,奖金税,总税,已扣税,全按月薪总税,节税";
const QByteArray kAnnualPlanHeader =
    "月薪,多一分月数,一次性奖金,奖金税,全年综合所得税,1月预扣,2月预扣,3月预扣,4月预扣,5月预扣,"
    "6月预扣,7月预扣,8月预扣,9月预扣,10月预扣,11月预扣,12月预扣,预扣合计,总税,已扣税,"
    "全部并入综合所得总税,节税,汇算应纳税额,已预缴税额,应补退税额,免予汇算,较优计税方式";

// The twelve month columns: empty for the months before those withheld.
QByteArray monthColumns(const QList<QByteArray> &withheld) {
    QByteArrayList cells;
    for (qsizetype i = withheld.size(); i < 12; ++i)
        cells << QByteArray();
    cells << withheld;
    return cells.join(',');
}

// The plan of 2019: 月薪 … 全年综合所得税, the months, 预扣合计 … 节税,
// 汇算应纳税额 … 较优计税方式.
QByteArray annualPlan(const QByteArray &head, const QList<QByteArray> &withheld,
                      const QByteArray &tail, const QByteArray &settlement) {
    return head + ',' + monthColumns(withheld) + ',' + tail + ',' + settlement;
}

// The settlement where what was withheld is the year's tax: nothing due, at
// most 400, with the bonus apart.
QByteArray settledEven(const QByteArray &tax) {
    return tax + ',' + tax + ",0.00,是（补税不超过400）,单独计税";
}

QList<QByteArray> repeated(int times, const QByteArray &amount) {
    return QList<QByteArray>(times, amount);
}

} // namespace

void TestPayrollRules::monthlySchedules_data() {
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<QByteArray>("row"); // 待发薪金,剩余月份数,已发一次性奖金总和
    QTest::addColumn<QByteArray>("plan");

    // 2000 allowance. All wages: 10000, taxable 8000 at 20 %: 1600 - 375 =
    // 1225. A bonus of 6000 is the top of the 5 % bracket (500 x 12): 300;
    // the wage of 4000 is taxable 2000 at 10 %: 200 - 25 = 175; 475. Below
    // 6000 the wage is taxed 15 % and the bonus 5 %; above it the bonus jumps
    // to 10 % - 25 (575) while the wage saves 10 %. 5999.97 ties on rounding
    // (299.9985 and 175.0045), the bonus at the bracket's end is kept.
    QTest::newRow("2008-03, one month") << QByteArray("2008-03") << QByteArray("10000,1,0")
                                        << QByteArray("4000.00,0,175.00,175.00,6000.00,300.00,"
                                                      "475.00,0.00,1225.00,750.00");
    // 6000 paid, taxed 300. Any bonus takes the sum to 10 % - 25: 275 + 0.1 b
    // more. The wage of 10000 - b: 20 % down to taxable 5000 (b = 3000), 15 %
    // to 2000 (b = 6000), 10 % to 500 (b = 7500). From 6000 to 7500 both are
    // 10 %, 1050 flat, and the least bonus of it is 6000: the wage 4000
    // taxed 175, the bonus 12000 x 10 % - 25 - 300 = 875. All wages: 1225,
    // nothing added to the bonus.
    QTest::newRow("2008-03, 6000 paid") << QByteArray("2008-03") << QByteArray("10000,1,6000")
                                        << QByteArray("4000.00,0,175.00,175.00,6000.00,875.00,"
                                                      "1050.00,300.00,1225.00,175.00");
    // 5000 allowance. All wages: taxable 45000 at 30 %: 13500 - 4410 = 9090.
    // A bonus of 36000, the top of the 3 % bracket: 1080; the wage of 14000,
    // taxable 9000 at 10 %: 900 - 210 = 690; 1770. Below 36000 the wage is
    // taxed 10 % and the bonus 3 %; above it the bonus jumps to 3390.
    QTest::newRow("2018-10, one month")
        << QByteArray("2018-10") << QByteArray("50000,1,")
        << QByteArray("14000.00,0,690.00,690.00,36000.00,1080.00,1770.00,0.00,9090.00,7320.00");
}

void TestPayrollRules::monthlySchedules() {
    QFETCH(QByteArray, rules);
    QFETCH(QByteArray, row);
    QFETCH(QByteArray, plan);
    const QByteArray header = "待发薪金,剩余月份数,已发一次性奖金总和";
    const PlanRun run =
        runPlan({"--quiet", "--rules", QString::fromLatin1(rules)}, header + '\n' + row + '\n');
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, header + ',' + kMonthlyPlanHeader + '\n' + row + ',' + plan + '\n');
}

void TestPayrollRules::annual2019Rows_data() {
    QTest::addColumn<QStringList>("options");
    // pay,months,paid_bonus,wages_paid,withheld,special,additional,months_worked
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QByteArray>("plan");

    // 30000 a month from January, special 4500, additional 2000: 11500 a
    // month deducted, 138000 a year. Taxable 360000 - b - 138000 = 222000 - b.
    // No bonus: 222000 at 20 %, 44400 - 16920 = 27480. With b from 78000
    // (taxable 144000) to 144000 (b / 12 = 12000) both taxes are 10 %: 14400
    // - 2520 + 7800 - 210 = 19470, the least (below 78000 the year's 20 %
    // costs more than the bonus's 10 % saves; at 36000 and 3 % it is 21360;
    // beyond 144000 the bonus jumps to 20 %). The least bonus of that is
    // 78000 (77999.98 and .99 tie on rounding; the unrounded optimum is kept).
    // Wages (360000 - 78000) / 12 = 23500, taxable 12000 a month: months
    // 1 to 3 at 3 % withhold 360 each (1080 on 36000), then 10 %: 48000 x 10
    // % - 2520 = 2280, 1200 more each month to 144000: 11880. 节税 27480 -
    // 19470.
    QTest::newRow("30000 a month from January")
        << QStringList() << QByteArray("360000,12,,,,4500,2000,")
        << annualPlan("23500.00,0,78000.00,7590.00,11880.00",
                      repeated(3, "360.00") + repeated(9, "1200.00"),
                      "11880.00,19470.00,0.00,27480.00,8010.00", settledEven("19470.00"));
    // The same year paid as wages only, the example of the tax office:
    // month j taxable 18500 j. 18500 x 3 % = 555; 37000 x 10 % - 2520 =
    // 1180, 625; 55500: 3030, 1850; and 1850 a month to 129500 (10430);
    // 148000 at 20 %: 29600 - 16920 = 12680, 2250; 166500: 16380, 3700; 3700
    // a month to 222000: 27480.
    QTest::newRow("the same year, --fold-bonus")
        << QStringList{"--fold-bonus"} << QByteArray("360000,12,0,0,0,4500,2000,0")
        << annualPlan("30000.00,0,0.00,0.00,27480.00",
                      QList<QByteArray>{"555.00", "625.00"} + repeated(5, "1850.00") +
                          QList<QByteArray>{"2250.00"} + repeated(4, "3700.00"),
                      "27480.00,27480.00,0.00,27480.00,0.00", settledEven("27480.00"));
    // The first half year of that paid as wages, 180000, and 555 + 625 +
    // 4 x 1850 = 8580 withheld; 180000 left over 6 months (6 worked). The
    // year's taxable is 360000 - b - 138000 again: the bonus 78000, the
    // wages 102000 / 6 = 17000. Month 7: 197000 - 80500 = 116500 at 10 %,
    // 9130, 550 more than 8580; each month adds 5500 taxable, 550 tax, to
    // 144000 and 11880 in December. 总税 11880 - 8580 + 7590; all wages
    // 27480 - 8580. The settlement: 11880 + 7590, as 8580 + 3300 + 7590
    // withheld.
    QTest::newRow("the second half of that year")
        << QStringList() << QByteArray("180000,6,0,180000,8580,4500,2000,")
        << annualPlan("17000.00,0,78000.00,7590.00,11880.00", repeated(6, "550.00"),
                      "3300.00,10890.00,0.00,18900.00,8010.00", settledEven("19470.00"));
    // 36000 paid as a bonus (3 %, 1080): the rest is all wages. 10000 a
    // month, taxable 5000 a month: 150 a month to 35000, 40000 x 10 % - 2520
    // = 1480 less 1050 is 430, then 500 a month to 60000: 3480. The
    // settlement: 3480 and the 1080 of the bonus, both withheld; folded,
    // 156000 - 60000 = 96000 would cost 9600 - 2520 = 7080.
    QTest::newRow("bonus paid, all wages")
        << QStringList() << QByteArray("120000,12,36000,,,,,")
        << annualPlan("10000.00,0,0.00,0.00,3480.00",
                      repeated(7, "150.00") + QList<QByteArray>{"430.00"} + repeated(4, "500.00"),
                      "3480.00,3480.00,1080.00,3480.00,0.00", settledEven("4560.00"));
    // December left, 110000 paid and 5000 withheld, no deductions but the
    // allowance: taxable 120000 - 60000 - b at 10 % against a bonus at 3 %,
    // so all 10000 as the bonus (300): 50000 x 10 % - 2520 = 2480 for the
    // year. December's wage of 0 withholds nothing; the settlement gives
    // back 2480 - 5000 + 300 = -2220. All wages: 60000, 3480 - 5000. The
    // settlement: 2480 + 300 against 5000 + 300 withheld, 2520 back: not
    // exempt, a refund is had by settling.
    QTest::newRow("December only, too much withheld")
        << QStringList() << QByteArray("10000,1,0,110000,5000,0,0,11")
        << annualPlan("0.00,0,10000.00,300.00,2480.00", {"0.00"},
                      "0.00,-2220.00,0.00,-1520.00,700.00", "2780.00,5300.00,-2520.00,否,单独计税");
    // A cent over 12 months: 11 months of 0 and one of 0.01; nothing to tax.
    QTest::newRow("one cent") << QStringList() << QByteArray("0.01,12,,,,,,")
                              << annualPlan("0.00,1,0.00,0.00,0.00", repeated(12, "0.00"),
                                            "0.00,0.00,0.00,0.00,0.00", settledEven("0.00"));
}

void TestPayrollRules::annual2019Rows() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, row);
    QFETCH(QByteArray, plan);
    const QByteArray header =
        "pay,months,paid_bonus,wages_paid,withheld,special,additional,months_worked";
    const PlanRun run =
        runPlan(QStringList{"--quiet", "--rules", "2019", "--year", "2024"} + options,
                header + '\n' + row + '\n');
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, header + ',' + kAnnualPlanHeader + '\n' + row + ',' + plan + '\n');
}

void TestPayrollRules::annual2019Settlements_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QByteArray>("plan");
    const QStringList year2024{"--year", "2024"};
    // Hired in July, 240000 for six months. The settlement deducts 60000:
    // 180000 - b at 20 % against a bonus at 3 % up to 36000: b = 36000,
    // 144000 x 10 % - 2520 = 11880 and 1080, 12960; all wages 180000 x 20 %
    // - 16920 = 19080. The months withhold on 5000 a month here: wages
    // 34000, cumulative taxable 29000 (870), 58000 (3280: 2410), 87000
    // (6180: 2900), 116000 (9080: 2900), 145000 (12080: 3000), 174000
    // (17880: 5800). 17880 + 1080 withheld against 12960: 6000 back.
    QTest::newRow("hired in July: a refund")
        << year2024 << QByteArray("pay,months,months_worked") << QByteArray("240000,6,0")
        << annualPlan("34000.00,0,36000.00,1080.00,11880.00",
                      {"870.00", "2410.00", "2900.00", "2900.00", "3000.00", "5800.00"},
                      "17880.00,12960.00,0.00,19080.00,6120.00",
                      "12960.00,18960.00,-6000.00,否,单独计税");
    // The first job of the year, from July: 120000, special 2000. The
    // settlement: 120000 - 60000 - 12000 = 48000 - b at 10 % against 3 %:
    // b = 12000, 1080 + 360; all wages 4800 - 2520 = 2280. Wages 18000; the
    // allowance counts from January, the special deduction from July:
    // 18000 - 35000 - 2000 and 36000 - 40000 - 4000 below 0; 54000 -
    // 45000 - 6000 = 3000: 90; 14000: 420, 330; 25000: 750, 330; 36000:
    // 1080, 330.
    QTest::newRow("first job from July, Chinese names")
        << year2024 << QByteArray("待发薪金,剩余月份数,已任职月份数,每月专项扣除,首次任职")
        << QByteArray("120000,6,0,2000,是")
        << annualPlan("18000.00,0,12000.00,360.00,1080.00",
                      {"0.00", "0.00", "90.00", "330.00", "330.00", "330.00"},
                      "1080.00,1440.00,0.00,2280.00,840.00", settledEven("1440.00"));
    // 84000 a year, special 1000, 60000 deducted from January: 7000 a
    // month, cumulative taxable 6000 k - 60000, nothing to October, 6000 in
    // November (180) and 12000 in December (360, 180). The settlement's
    // 12000 at 3 %: a bonus at 3 % saves nothing.
    QTest::newRow("60000 from January")
        << year2024 << QByteArray("pay,months,special,low_income_last_year")
        << QByteArray("84000,12,1000,TRUE")
        << annualPlan("7000.00,0,0.00,0.00,360.00", repeated(10, "0.00") + repeated(2, "180.00"),
                      "360.00,360.00,0.00,360.00,0.00", settledEven("360.00"));
    // 96000 here and 20000 from another payer: 56000 - b at 10 % against 3
    // %: b = 20000, 1080 + 600; all wages 5600 - 2520 = 3080. Wages 76000 /
    // 12, 6333.33 and 4 cents: 3 % on 16000 in all, 40 a month. 1680 due
    // against 480 + 600 withheld: 600 due on 96000 of income, exempt.
    QTest::newRow("exempt by the income")
        << year2024 << QByteArray("pay,months,other_income,other_withheld")
        << QByteArray("96000,12,20000,")
        << annualPlan("6333.33,4,20000.00,600.00,1080.00", repeated(12, "40.00"),
                      "480.00,1680.00,0.00,3080.00,1400.00",
                      "1680.00,1080.00,600.00,是（收入不超过12万）,单独计税");
    // The same, 1000 withheld by the other payer: 400 back.
    QTest::newRow("a refund of what another payer withheld")
        << year2024 << QByteArray("pay,months,other_income,other_withheld")
        << QByteArray("96000,12,20000,1000")
        << annualPlan("6333.33,4,20000.00,600.00,1080.00", repeated(12, "40.00"),
                      "480.00,680.00,0.00,2080.00,1400.00", "1680.00,2080.00,-400.00,否,单独计税");
    // 160000 here, 3000 elsewhere: 103000 - b at 10 % against 3 % to b =
    // 36000: 67000, 6700 - 2520 = 4180 and 1080; all wages 7780. Wages
    // 124000 / 12, 10333.33 and 4 cents; cumulative taxable 5333.34 k
    // (less a cent a month after April): 160 a month to June (960); July
    // 37333.35, 1213.34, 253.34; then 533.33, 533.33, 533.33, 533.34 and
    // 533.33, to 3880 on 64000. Due 5260 - 3880 - 1080 = 300 on 127000.
    QTest::newRow("exempt by the 400")
        << year2024 << QByteArray("pay,months,其他综合所得") << QByteArray("160000,12,3000")
        << annualPlan("10333.33,4,36000.00,1080.00,4180.00",
                      repeated(6, "160.00") + QList<QByteArray>{"253.34", "533.33", "533.33",
                                                                "533.33", "533.34", "533.33"},
                      "3880.00,5260.00,0.00,7780.00,2520.00",
                      "5260.00,4960.00,300.00,是（补税不超过400）,单独计税");
    // A bonus of 36000 paid (1080 on its own) and 24000 of wages: nothing
    // on the wages, and folded 60000 - 60000 is nothing either.
    QTest::newRow("a bonus paid, cheaper folded")
        << year2024 << QByteArray("pay,months,paid_bonus") << QByteArray("24000,12,36000")
        << annualPlan("2000.00,0,0.00,0.00,0.00", repeated(12, "0.00"),
                      "0.00,0.00,1080.00,0.00,0.00",
                      "1080.00,1080.00,0.00,是（补税不超过400）,并入综合所得");
    // 2028: no bonus taxed on its own, no exemption known. 120000 of
    // wages, 10000 a month: 150 a month to July, 430 in August, 500 after.
    QTest::newRow("2028: the separate bonus over")
        << QStringList{"--year", "2028"} << QByteArray("pay,months") << QByteArray("120000,12")
        << annualPlan("10000.00,0,0.00,0.00,3480.00",
                      repeated(7, "150.00") + QList<QByteArray>{"430.00"} + repeated(4, "500.00"),
                      "3480.00,3480.00,0.00,3480.00,0.00", "3480.00,3480.00,0.00,否,并入综合所得");
}

void TestPayrollRules::annual2019Settlements() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, row);
    QFETCH(QByteArray, plan);
    const PlanRun run =
        runPlan(QStringList{"--quiet", "--rules", "2019"} + options, header + '\n' + row + '\n');
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, header + ',' + kAnnualPlanHeader + '\n' + row + ',' + plan + '\n');
}

void TestPayrollRules::annual2019Caps_data() {
    QTest::addColumn<QByteArray>("year");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("summary");
    // 赡养老人 4000 against 3000 from 2023, 个人养老金 2000 a month, 24000
    // against 12000 a year: 240000 - 60000 - 36000 - 12000 = 132000 - b at
    // 10 % against 3 % to 36000: 9600 - 2520 + 1080 = 8160; all wages
    // 13200 - 2520 = 10680. 住房贷款利息 1000 and 住房租金 1200: the rent
    // kept, 45600 - b, b = 9600: 1080 + 288 = 1368; all wages 4560 - 2520
    // = 2040. 住房租金 1600 against 1500: 42000 - b, b = 6000: 1080 + 180 =
    // 1260; all wages 1680. 总税 8160 + 1368 + 1260, 节税 2520 + 672 + 420.
    QTest::newRow("2024")
        << QByteArray("2024")
        << QByteArray("pay,months,elderly_care,private_pension,mortgage_interest,housing_rent\n"
                      "240000,12,4000,2000,,\n120000,12,,,1000,1200\n120000,12,,,,1600\n")
        << QByteArray("3 rows planned; sum of 总税 10788.00, sum of 节税 3612.00; 2 rows with a "
                      "deduction above its cap, planned with the cap (赡养老人 1, 住房租金 1, "
                      "个人养老金 1), 1 row with both 住房贷款利息 and 住房租金, planned with the "
                      "larger");
    // 2022: 赡养老人 2000, 个人养老金 in force: 240000 - 60000 - 24000 -
    // 12000 = 144000 - b, b = 36000: 10800 - 2520 + 1080 = 9360; all wages
    // 11880.
    QTest::newRow("2022")
        << QByteArray("2022") << QByteArray("pay,months,赡养老人,个人养老金\n240000,12,3000,1000\n")
        << QByteArray("1 row planned; sum of 总税 9360.00, sum of 节税 2520.00; 1 row with a "
                      "deduction above its cap, planned with the cap (赡养老人 1)");
    // 2021: neither 3岁以下婴幼儿照护 nor 个人养老金 yet: 120000 - 60000 =
    // 60000 - b, b = 24000: 1080 + 720 = 1800; all wages 3480.
    QTest::newRow("2021")
        << QByteArray("2021")
        << QByteArray("pay,months,3岁以下婴幼儿照护,个人养老金\n120000,12,1000,500\n")
        << QByteArray("1 row planned; sum of 总税 1800.00, sum of 节税 1680.00; 1 row with a "
                      "deduction above its cap, planned with the cap (3岁以下婴幼儿照护 1, "
                      "个人养老金 1)");
    // 2024: 3岁以下婴幼儿照护 is capped for each child, whom the payroll
    // does not count: 3000 taken as it is, 120000 - 60000 - 36000 = 24000 -
    // b at 3 % all the way: no bonus, 720.
    QTest::newRow("2024, for each child")
        << QByteArray("2024") << QByteArray("pay,months,infant_care\n120000,12,3000\n")
        << QByteArray("1 row planned; sum of 总税 720.00, sum of 节税 0.00");
}

void TestPayrollRules::annual2019Caps() {
    QFETCH(QByteArray, year);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, summary);
    const PlanRun run = runPlan({"--rules", "2019", "--year", QString::fromLatin1(year)}, input);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, "tovanic-plan: " + summary + '\n');
}

void TestPayrollRules::annual2019BadYesNo_data() {
    QTest::addColumn<QByteArray>("row"); // pay,months,first_job,low_income_last_year
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("neither yes nor no")
        << QByteArray("1000,12,maybe,")
        << QByteArray("<stdin>:2: first_job: \"maybe\" is not yes or no (是 or 否, 1 or 0, true "
                      "or false)\n");
    QTest::newRow("both rules")
        << QByteArray("1000,12,1,是")
        << QByteArray("<stdin>:2: low_income_last_year: \"是\" is yes, and so is 首次任职 (a "
                      "first job of the year had no employer last year)\n");
}

void TestPayrollRules::annual2019BadYesNo() {
    QFETCH(QByteArray, row);
    QFETCH(QByteArray, message);
    const PlanRun run =
        runPlan({"--rules", "2019"}, "pay,months,first_job,low_income_last_year\n" + row + '\n');
    QCOMPARE(run.status, 65);
    QCOMPARE(run.err, message);
}

void TestPayrollRules::annual2019Headers_data() {
    QTest::addColumn<QByteArray>("header");
    // The second half of the year above: 180000 over 6 months, 180000 paid
    // and 8580 withheld, special 4500, additional 2000, 6 months worked.
    QTest::addColumn<QByteArray>("row");
    QTest::newRow("Chinese")
        << QByteArray("待发薪金,剩余月份数,已发工资,已预扣税,每月专项扣除,每月专项附加扣除,"
                      "已任职月份数")
        << QByteArray("180000,6,180000,8580,4500,2000,6");
    QTest::newRow("English in capitals, other order, a column carried")
        << QByteArray("ADDITIONAL,Months_Worked,name,Withheld,SPECIAL,Months,Wages_Paid,Pay")
        << QByteArray("2000,6,张三,8580,4500,6,180000,180000");
    QTest::newRow("both, blanks around")
        << QByteArray(" 已发工资 ,withheld,\t每月专项扣除,additional ,剩余月份数,pay")
        << QByteArray("180000,8580,4500,2000,6,180000");
}

void TestPayrollRules::annual2019Headers() {
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, row);
    const PlanRun run =
        runPlan({"--quiet", "--rules=2019", "--year=2024"}, header + '\n' + row + '\n');
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    // As worked out for "the second half of that year".
    QCOMPARE(run.out,
             header + ',' + kAnnualPlanHeader + '\n' + row + ',' +
                 annualPlan("17000.00,0,78000.00,7590.00,11880.00", repeated(6, "550.00"),
                            "3300.00,10890.00,0.00,18900.00,8010.00", settledEven("19470.00")) +
                 '\n');
}

void TestPayrollRules::annual2019SummaryCounts() {
    const QByteArray input = "pay,months,months_worked,special,paid_bonus\n"
                             // 7 worked and 6 left: no pay, no tax.
                             "0,6,7,,\n"
                             // 2000 a month against 3000 special: no tax.
                             "24000,12,,3000,\n"
                             // 1 worked and 12 left, a bonus paid: all
                             // wages, the settlement's 120000 - 60000 =
                             // 60000 at 10 %, 6000 - 2520 = 3480.
                             "120000,12,1,,36000\n";
    const PlanRun run = runPlan({"--rules", "2019"}, input);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray("tovanic-plan: 3 rows planned; sum of 总税 3480.00, sum of 节税 "
                                 "0.00; 2 rows with more than 12 months, 1 row with deductions "
                                 "above the wage\n"));
    // Under a monthly schedule those columns are carried, not read.
    const PlanRun monthly = runPlan({}, "pay,months,months_worked,special\n0,6,7,1\n");
    QCOMPARE(monthly.status, 0);
    QCOMPARE(monthly.err,
             QByteArray("tovanic-plan: 1 row planned; sum of 总税 0.00, sum of 节税 0.00\n"));
}

void TestPayrollRules::annual2019BadCells_data() {
    QTest::addColumn<QByteArray>("row"); // pay,months,wages_paid,withheld,months_worked
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("negative wages paid")
        << QByteArray("1000,12,-5,0,0")
        << QByteArray("<stdin>:2: wages_paid: \"-5\" is negative (amounts are 0 or more)\n");
    QTest::newRow("withheld not an amount")
        << QByteArray("1000,12,0,1.234,0")
        << QByteArray("<stdin>:2: withheld: \"1.234\" is not an amount (plain digits and at most "
                      "two decimals)\n");
    QTest::newRow("13 months worked")
        << QByteArray("1000,12,0,0,13")
        << QByteArray("<stdin>:2: months_worked: \"13\" is not a month count (a whole number "
                      "from 0 to 12)\n");
}

void TestPayrollRules::annual2019BadCells() {
    QFETCH(QByteArray, row);
    QFETCH(QByteArray, message);
    const PlanRun run =
        runPlan({"--rules", "2019"}, "pay,months,wages_paid,withheld,months_worked\n" + row + '\n');
    QCOMPARE(run.status, 65);
    QCOMPARE(run.err, message);
    QCOMPARE(run.out, "pay,months,wages_paid,withheld,months_worked," + kAnnualPlanHeader + '\n');
}

void TestPayrollRules::badRulesArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("unknown rules")
        << QStringList{"--rules", "2020"}
        << QByteArray("tovanic-plan: unknown rules 2020 (the rules are 2008-03, 2011-09, 2018-10, "
                      "2019) (see tovanic-plan --help)\n");
    QTest::newRow("unknown rules after =")
        << QStringList{"--rules="}
        << QByteArray("tovanic-plan: unknown rules  (the rules are 2008-03, 2011-09, 2018-10, "
                      "2019) (see tovanic-plan --help)\n");
    QTest::newRow("--rules without a name")
        << QStringList{"--rules"}
        << QByteArray("tovanic-plan: option '--rules' requires an argument\n"
                      "(see tovanic-plan --help)\n");
    QTest::newRow("--exact under 2019")
        << QStringList{"--exact", "--rules", "2019"}
        << QByteArray("tovanic-plan: --exact plans only under the rules 2011-09 (see "
                      "tovanic-plan --help)\n");
    QTest::newRow("--exact under 2008-03")
        << QStringList{"--rules=2008-03", "--exact"}
        << QByteArray("tovanic-plan: --exact plans only under the rules 2011-09 (see "
                      "tovanic-plan --help)\n");
    QTest::newRow("--year under a monthly schedule")
        << QStringList{"--year", "2024"}
        << QByteArray("tovanic-plan: --year plans only under the rules of 2019 (see "
                      "tovanic-plan --help)\n");
    QTest::newRow("a year before 2019")
        << QStringList{"--rules", "2019", "--year", "2018"}
        << QByteArray("tovanic-plan: the year \"2018\" is no tax year of the rules 2019 (2019 to "
                      "9999) (see tovanic-plan --help)\n");
    QTest::newRow("--fold-bonus under a monthly schedule")
        << QStringList{"--fold-bonus", "--rules", "2018-10"}
        << QByteArray("tovanic-plan: --fold-bonus plans only under the rules of 2019 (see "
                      "tovanic-plan --help)\n");
}

void TestPayrollRules::badRulesArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    const PlanRun run = runPlan(arguments, "pay,months\n100000,12\n");
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, message);
    QCOMPARE(run.out, QByteArray());
}

void TestPayrollRules::defaultRulesByName() {
    // As the cents tests work it out: 100000 over 12 months.
    const QByteArray input = "pay,months\n100000,12\n";
    const QByteArray expected =
        "pay,months," + kMonthlyPlanHeader +
        "\n100000,12,6833.33,4,228.33,228.33,18000.00,540.00,3279.96,0.00,4940.04,1660.08\n";
    QCOMPARE(runPlan({"--quiet"}, input).out, expected);
    QCOMPARE(runPlan({"--quiet", "--rules", "2011-09"}, input).out, expected);
}

void TestPayrollRules::helpListsTheRules() {
    const PlanRun help = runPlan({"--help"});
    QCOMPARE(help.status, 0);
    for (const char *line :
         {"  2008-03  2008-03-01 to 2011-08-31", "  2011-09  2011-09-01 to 2018-09-30",
          "  2018-10  2018-10-01 to 2018-12-31", "  2019     2019-01-01 to now", "财税〔2018〕98号",
          "taxed separately until 2027-12-31"})
        QVERIFY2(help.out.contains(line), line);
}

QTEST_GUILESS_MAIN(TestPayrollRules)
#include "tst_payroll_rules.moc"
