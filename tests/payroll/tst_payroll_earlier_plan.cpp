// An input that has the plan's columns already (last month's plan, or the
// program's own output) is refused, for a second column of one name would be
// read as the first; with --replace-plan those columns give way to the new
// plan, and planning a plan again gives the same plan.
#include "plan_program.h"

#include <QtTest>

// Feeds small CSV inputs to runPlan and compares what it hands back with the expected output and
// exit status. One table has inputs that already hold plan columns, refused, carried or replaced,
// and checks the messages too; the rows planned there all have 100000 over 12 months, so the two
// constants below serve for each. The other table plans an input, feeds the result back with
// --replace-plan and wants the same bytes again. Qt Test calls a function's _data partner first,
// then the function once for each row.
class TestPayrollEarlierPlan : public QObject {
    Q_OBJECT

  private slots:
    void planColumnsInTheInput_data();
    void planColumnsInTheInput();
    void aPlanPlannedAgainIsTheSame_data();
    void aPlanPlannedAgainIsTheSame();
};

namespace {

// 张三 of the README: 100000 over 12 months, nothing paid before.
constexpr char kPlanOf100000[] =
    "6833.33,4,228.33,228.33,18000.00,540.00,3279.96,0.00,4940.04,1660.08";
constexpr char kPlanColumns[] =
    "月薪,多一分月数,多一分月税,月税,一次性奖金,奖金税,总税,已扣税,全按月薪总税,节税";

} // namespace

void TestPayrollEarlierPlan::planColumnsInTheInput_data() {
    // The values of each newRow must follow this order of columns and have exactly these types,
    // which is why plain literals are wrapped in QByteArray.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    // The old 月薪 is 1, unlike the 6833.33 planned for this row, and stands between other columns,
    // so a stale value or a shifted cell would show in the output.
    const QByteArray withWage = "姓名,月薪,待发薪金,剩余月份数,备注\n甲,1,100000,12,x\n";
    QTest::newRow("a column of the plan refused")
        << QStringList{"-q"} << withWage << 65 << QByteArray()
        << QByteArray("<stdin>:1: the input has columns of the plan already (月薪): an earlier "
                      "plan? --replace-plan plans anew in their place\n");
    QTest::newRow("named with blanks around it, refused all the same")
        << QStringList{"-q"} << QByteArray("待发薪金,剩余月份数, 总税 \n100000,12,5\n") << 65
        << QByteArray()
        << QByteArray("<stdin>:1: the input has columns of the plan already (总税): an earlier "
                      "plan? --replace-plan plans anew in their place\n");
    QTest::newRow("replaced, the other columns carried in their order")
        << QStringList{"--replace-plan"} << withWage << 0
        << QByteArray("姓名,待发薪金,剩余月份数,备注,") + kPlanColumns + "\n甲,100000,12,x," +
               kPlanOf100000 + "\n"
        << QByteArray("tovanic-plan: 1 row planned; sum of 总税 3279.96, sum of 节税 1660.08; "
                      "1 column of an earlier plan replaced\n");
    // 1月预扣 is a column of the plan of 2019: not this plan's, so no clash;
    // but a column of an earlier plan all the same.
    const QByteArray withWithholding = "待发薪金,剩余月份数,1月预扣\n100000,12,300\n";
    QTest::newRow("another rules' plan column carried")
        << QStringList{"-q"} << withWithholding << 0
        << QByteArray("待发薪金,剩余月份数,1月预扣,") + kPlanColumns + "\n100000,12,300," +
               kPlanOf100000 + "\n"
        << QByteArray();
    QTest::newRow("another rules' plan column replaced")
        << QStringList{"-q", "--replace-plan"} << withWithholding << 0
        << QByteArray("待发薪金,剩余月份数,") + kPlanColumns + "\n100000,12," + kPlanOf100000 + "\n"
        << QByteArray();
    QTest::newRow("no earlier plan: --replace-plan changes nothing")
        << QStringList{"--replace-plan"} << QByteArray("待发薪金,剩余月份数\n100000,12\n") << 0
        << QByteArray("待发薪金,剩余月份数,") + kPlanColumns + "\n100000,12," + kPlanOf100000 + "\n"
        << QByteArray("tovanic-plan: 1 row planned; sum of 总税 3279.96, sum of 节税 1660.08\n");
    QTest::newRow("--check refuses the same")
        << QStringList{"--check"} << withWage << 65 << QByteArray()
        << QByteArray("<stdin>:1: the input has columns of the plan already (月薪): an earlier "
                      "plan? --replace-plan plans anew in their place\n");
}

void TestPayrollEarlierPlan::planColumnsInTheInput() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const PlanRun run = runPlan(arguments, input);
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, out);
    QCOMPARE(run.status, status);
}

void TestPayrollEarlierPlan::aPlanPlannedAgainIsTheSame_data() {
    QTest::addColumn<QStringList>("rules");
    QTest::addColumn<QByteArray>("input");
    // The second name has a comma inside quotes and the last paid bonus is empty; both must come
    // through the second run as the first wrote them.
    const QByteArray monthly = "工号,姓名,待发薪金,剩余月份数,已发一次性奖金总和\n"
                               "001,张三,100000,12,0\n"
                               "002,\"李四, 财务部\",200000,12,60000\n"
                               "003,王五,5000.17,1,\n";
    QTest::newRow("2011-09") << QStringList() << monthly;
    QTest::newRow("2008-03") << QStringList{"--rules", "2008-03"} << monthly;
    QTest::newRow("2019") << QStringList{"--rules", "2019"}
                          << QByteArray("姓名,待发薪金,剩余月份数,已发工资,已预扣税,每月专项扣除\n"
                                        "张三,360000,12,0,0,4500\n"
                                        "李四,180000,6,180000,8580,4500\n");
}

void TestPayrollEarlierPlan::aPlanPlannedAgainIsTheSame() {
    QFETCH(QStringList, rules);
    QFETCH(QByteArray, input);
    const PlanRun first = runPlan(QStringList{"-q"} + rules, input);
    // If the first run failed, its output would be no plan to feed to the second.
    QCOMPARE(first.status, 0);
    const PlanRun again = runPlan(QStringList{"-q", "--replace-plan"} + rules, first.out);
    QCOMPARE(again.status, 0);
    // Equal bytes mean that the old columns were dropped, the new ones put in the same place and
    // the other cells kept.
    QCOMPARE(again.out, first.out);
}

QTEST_APPLESS_MAIN(TestPayrollEarlierPlan)
#include "tst_payroll_earlier_plan.moc"
