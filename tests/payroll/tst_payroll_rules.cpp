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
    "全部并入综合所得总税,节税";

// The twelve month columns: empty for the months before those withheld.
QByteArray monthColumns(const QList<QByteArray> &withheld) {
    QByteArrayList cells;
    for (qsizetype i = withheld.size(); i < 12; ++i)
        cells << QByteArray();
    cells << withheld;
    return cells.join(',');
}

// The plan of 2019: 月薪 … 全年综合所得税, the months, 预扣合计 … 节税.
QByteArray annualPlan(const QByteArray &head, const QList<QByteArray> &withheld,
                      const QByteArray &tail) {
    return head + ',' + monthColumns(withheld) + ',' + tail;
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
                      "11880.00,19470.00,0.00,27480.00,8010.00");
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
                      "27480.00,27480.00,0.00,27480.00,0.00");
    // The first half year of that paid as wages, 180000, and 555 + 625 +
    // 4 x 1850 = 8580 withheld; 180000 left over 6 months (6 worked). The
    // year's taxable is 360000 - b - 138000 again: the bonus 78000, the
    // wages 102000 / 6 = 17000. Month 7: 197000 - 80500 = 116500 at 10 %,
    // 9130, 550 more than 8580; each month adds 5500 taxable, 550 tax, to
    // 144000 and 11880 in December. 总税 11880 - 8580 + 7590; all wages
    // 27480 - 8580.
    QTest::newRow("the second half of that year")
        << QStringList() << QByteArray("180000,6,0,180000,8580,4500,2000,")
        << annualPlan("17000.00,0,78000.00,7590.00,11880.00", repeated(6, "550.00"),
                      "3300.00,10890.00,0.00,18900.00,8010.00");
    // 36000 paid as a bonus (3 %, 1080): the rest is all wages. 10000 a
    // month, taxable 5000 a month: 150 a month to 35000, 40000 x 10 % - 2520
    // = 1480 less 1050 is 430, then 500 a month to 60000: 3480.
    QTest::newRow("bonus paid, all wages")
        << QStringList() << QByteArray("120000,12,36000,,,,,")
        << annualPlan("10000.00,0,0.00,0.00,3480.00",
                      repeated(7, "150.00") + QList<QByteArray>{"430.00"} + repeated(4, "500.00"),
                      "3480.00,3480.00,1080.00,3480.00,0.00");
    // December left, 110000 paid and 5000 withheld, no deductions but the
    // allowance: taxable 120000 - 60000 - b at 10 % against a bonus at 3 %,
    // so all 10000 as the bonus (300): 50000 x 10 % - 2520 = 2480 for the
    // year. December's wage of 0 withholds nothing; the settlement gives
    // back 2480 - 5000 + 300 = -2220. All wages: 60000, 3480 - 5000.
    QTest::newRow("December only, too much withheld")
        << QStringList() << QByteArray("10000,1,0,110000,5000,0,0,11")
        << annualPlan("0.00,0,10000.00,300.00,2480.00", {"0.00"},
                      "0.00,-2220.00,0.00,-1520.00,700.00");
    // A cent over 12 months: 11 months of 0 and one of 0.01; nothing to tax.
    QTest::newRow("one cent") << QStringList() << QByteArray("0.01,12,,,,,,")
                              << annualPlan("0.00,1,0.00,0.00,0.00", repeated(12, "0.00"),
                                            "0.00,0.00,0.00,0.00,0.00");
}

void TestPayrollRules::annual2019Rows() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, row);
    QFETCH(QByteArray, plan);
    const QByteArray header =
        "pay,months,paid_bonus,wages_paid,withheld,special,additional,months_worked";
    const PlanRun run =
        runPlan(QStringList{"--quiet", "--rules", "2019"} + options, header + '\n' + row + '\n');
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, header + ',' + kAnnualPlanHeader + '\n' + row + ',' + plan + '\n');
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
    const PlanRun run = runPlan({"--quiet", "--rules=2019"}, header + '\n' + row + '\n');
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    // As worked out for "the second half of that year".
    QCOMPARE(run.out, header + ',' + kAnnualPlanHeader + '\n' + row + ',' +
                          annualPlan("17000.00,0,78000.00,7590.00,11880.00", repeated(6, "550.00"),
                                     "3300.00,10890.00,0.00,18900.00,8010.00") +
                          '\n');
}

void TestPayrollRules::annual2019SummaryCounts() {
    const QByteArray input = "pay,months,months_worked,special,paid_bonus\n"
                             // 7 worked and 6 left: no pay, no tax.
                             "0,6,7,,\n"
                             // 2000 a month against 3000 special: no tax.
                             "24000,12,,3000,\n"
                             // 1 worked and 12 left, a bonus paid: all
                             // wages, 120000 - 13 x 5000 = 55000 at 10 %,
                             // 5500 - 2520 = 2980.
                             "120000,12,1,,36000\n";
    const PlanRun run = runPlan({"--rules", "2019"}, input);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QByteArray("tovanic-plan: 3 rows planned; sum of 总税 2980.00, sum of 节税 "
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
