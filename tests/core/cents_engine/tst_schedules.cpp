// The schedules of 2008, October 2018 and 2019 against their notices, the
// wage and bonus taxes on and a cent beside every bound worked by hand, and
// the registry of the rules by name.
#include "core/cents_engine/schedules.h"

#include <QtTest>

#include <vector>

using namespace tovanic::cents;

// Checks the tax schedules and the rules that refer to them, with literal figures as the expected
// values. Qt Test calls each function ending in _data before the test of the same name, then runs
// that test once for each row added. The table test compares brackets entry by entry, the two tax
// tests feed single amounts in cents through wageTax and bonusTax, and the registry tests look
// rules up by name and compare them with the same schedule objects. No state is shared between the
// tests, so they may run in any order.
class TestSchedules : public QObject {
    Q_OBJECT

  private slots:
    void tables_data();
    void tables();
    void wageTaxOnTheBounds_data();
    void wageTaxOnTheBounds();
    void bonusTaxOnTheBounds_data();
    void bonusTaxOnTheBounds();
    void registry_data();
    void registry();
    void unknownNames();
};

namespace {

// Figures are whole yuan although the type is Cents; tables() multiplies them by 100. percents and
// deductions need one entry more than bounds, because the last bracket has a rate and a deduction
// but no upper bound.
struct Notice {
    Cents allowance;
    std::vector<Cents> bounds; // yuan, the last bracket's left out
    std::vector<int> percents;
    std::vector<Cents> deductions; // yuan
};

} // namespace

// Lets QTest carry the type in a data column and QFETCH read it back. The macro specialises a Qt
// template, so it has to stand outside the anonymous namespace that holds Notice.
Q_DECLARE_METATYPE(const Schedule *)
Q_DECLARE_METATYPE(Notice)

// Each table as its notice prints it, in yuan. Each quick deduction is the
// one before plus the bound between them times the step in rate, so the tax
// rises without a jump across every bound.
void TestSchedules::tables_data() {
    // The values streamed into a row must follow the order and types of these columns, and QFETCH
    // finds them by the names given here.
    QTest::addColumn<const Schedule *>("schedule");
    QTest::addColumn<Notice>("notice");
    QTest::newRow("2008-03") << &kMarch2008
                             << Notice{2000,
                                       {500, 2000, 5000, 20000, 40000, 60000, 80000, 100000},
                                       {5, 10, 15, 20, 25, 30, 35, 40, 45},
                                       {0, 25, 125, 375, 1375, 3375, 6375, 10375, 15375}};
    QTest::newRow("2018-10") << &kOctober2018
                             << Notice{5000,
                                       {3000, 12000, 25000, 35000, 55000, 80000},
                                       {3, 10, 20, 25, 30, 35, 45},
                                       {0, 210, 1410, 2660, 4410, 7160, 15160}};
    // The bounds and deductions here are for a whole year, and so is the allowance: 60000 is 12
    // times 5000.
    QTest::newRow("2019, annual") << &kAnnual2019
                                  << Notice{60000,
                                            {36000, 144000, 300000, 420000, 660000, 960000},
                                            {3, 10, 20, 25, 30, 35, 45},
                                            {0, 2520, 16920, 31920, 52920, 85920, 181920}};
}

void TestSchedules::tables() {
    QFETCH(const Schedule *, schedule);
    QFETCH(Notice, notice);
    // For the annual schedule this field holds the year's amount, 6000000 cents, despite its name.
    QCOMPARE(schedule->monthlyAllowance, notice.allowance * 100);
    // Must come before the loop: a failed QCOMPARE returns from the test, so percents[i] is not
    // read past its end. The length of deductions is not compared, so a new row has to keep it
    // equal to that of percents.
    QCOMPARE(schedule->brackets.size(), notice.percents.size());
    for (std::size_t i = 0; i < schedule->brackets.size(); ++i) {
        const Bracket &bracket = schedule->brackets[i];
        // The index one past the listed bounds is the open last bracket, which is marked by
        // kNoUpper instead of an amount.
        QCOMPARE(bracket.upper, i < notice.bounds.size() ? notice.bounds[i] * 100 : kNoUpper);
        QCOMPARE(bracket.percent, notice.percents[i]);
        QCOMPARE(bracket.quickDeduction, notice.deductions[i] * 100);
        // The first bracket has none below it. For the second of 2018-10 the sum is 0 + 300000 x
        // (10 - 3) / 100 = 21000 cents, the 210 yuan printed. Bounds in whole yuan are multiples
        // of 100 cents, so the division leaves no remainder.
        if (i > 0) {
            const Bracket &below = schedule->brackets[i - 1];
            QCOMPARE(bracket.quickDeduction,
                     below.quickDeduction + below.upper * (bracket.percent - below.percent) / 100);
        }
    }
}

void TestSchedules::wageTaxOnTheBounds_data() {
    QTest::addColumn<const Schedule *>("schedule");
    QTest::addColumn<qint64>("wage");
    QTest::addColumn<qint64>("tax");
    // Exact tax in yuan in the name: (wage - allowance) x rate - deduction.
    const Schedule *march2008 = &kMarch2008;
    QTest::newRow("2008-03 2000") << march2008 << qint64(200000) << qint64(0);
    // This row and the next pin the rounding: 9 cents at 5 % are 0.45 of a cent and drop to 0,
    // while 10 cents are exactly half a cent and go up to 1.
    QTest::newRow("2008-03 2000.09: 0.0045") << march2008 << qint64(200009) << qint64(0);
    QTest::newRow("2008-03 2000.10: 0.005 up") << march2008 << qint64(200010) << qint64(1);
    QTest::newRow("2008-03 2499.99: 24.9995") << march2008 << qint64(249999) << qint64(2500);
    // Exactly on a bound both brackets give the same tax, 500 x 5 % = 25 and 500 x 10 % - 25 = 25.
    // Wage rows on a bound therefore cannot show which bracket was taken; the bonus rows can.
    QTest::newRow("2008-03 2500: 25") << march2008 << qint64(250000) << qint64(2500);
    QTest::newRow("2008-03 2500.01: 25.001") << march2008 << qint64(250001) << qint64(2500);
    // Half a cent again, now after a deduction: 500.05 x 10 % - 25 = 25.005. Rounding has to come
    // last, on the exact result.
    QTest::newRow("2008-03 2500.05: 25.005 up") << march2008 << qint64(250005) << qint64(2501);
    QTest::newRow("2008-03 4000: 175") << march2008 << qint64(400000) << qint64(17500);
    QTest::newRow("2008-03 4000.01: 175.0015") << march2008 << qint64(400001) << qint64(17500);
    QTest::newRow("2008-03 7000.01: 625.002") << march2008 << qint64(700001) << qint64(62500);
    QTest::newRow("2008-03 22000.01: 3625.0025") << march2008 << qint64(2200001) << qint64(362500);
    QTest::newRow("2008-03 42000.01: 8625.003") << march2008 << qint64(4200001) << qint64(862500);
    QTest::newRow("2008-03 62000.01: 14625.0035")
        << march2008 << qint64(6200001) << qint64(1462500);
    QTest::newRow("2008-03 82000.01: 21625.004") << march2008 << qint64(8200001) << qint64(2162500);
    QTest::newRow("2008-03 101999.99: 29624.996")
        << march2008 << qint64(10199999) << qint64(2962500);
    QTest::newRow("2008-03 102000.01: 29625.0045")
        << march2008 << qint64(10200001) << qint64(2962500);
    const Schedule *october2018 = &kOctober2018;
    // At 3 % no whole number of cents gives exactly half a cent this low, so the rows sit either
    // side: 16 cents make 0.48 of a cent, 17 make 0.51.
    QTest::newRow("2018-10 5000.16: 0.0048") << october2018 << qint64(500016) << qint64(0);
    QTest::newRow("2018-10 5000.17: 0.0051") << october2018 << qint64(500017) << qint64(1);
    QTest::newRow("2018-10 7999.99: 89.9997") << october2018 << qint64(799999) << qint64(9000);
    QTest::newRow("2018-10 8000.01: 90.001") << october2018 << qint64(800001) << qint64(9000);
    QTest::newRow("2018-10 17000.01: 990.002") << october2018 << qint64(1700001) << qint64(99000);
    QTest::newRow("2018-10 30000.01: 3590.0025")
        << october2018 << qint64(3000001) << qint64(359000);
    QTest::newRow("2018-10 40000.01: 6090.003") << october2018 << qint64(4000001) << qint64(609000);
    QTest::newRow("2018-10 60000.01: 12090.0035")
        << october2018 << qint64(6000001) << qint64(1209000);
    QTest::newRow("2018-10 85000: 20840") << october2018 << qint64(8500000) << qint64(2084000);
    // 80000.11 x 45 % - 15160 = 20840.0495, which is 4.95 cents above 20840 and rounds to 5.
    QTest::newRow("2018-10 85000.11: 20840.0495 up")
        << october2018 << qint64(8500011) << qint64(2084005);
}

void TestSchedules::wageTaxOnTheBounds() {
    QFETCH(const Schedule *, schedule);
    QFETCH(qint64, wage);
    QFETCH(qint64, tax);
    // The whole wage is passed in; wageTax takes off the schedule's allowance itself, as the row
    // of 2000 taxed 0 shows.
    QCOMPARE(wageTax(*schedule, wage), tax);
}

void TestSchedules::bonusTaxOnTheBounds_data() {
    QTest::addColumn<const Schedule *>("schedule");
    QTest::addColumn<qint64>("bonus");
    QTest::addColumn<qint64>("tax");
    // Exact tax in yuan in the name: bonus x rate - deduction, the bracket
    // of one twelfth of the bonus.
    const Schedule *march2008 = &kMarch2008;
    // 6000 / 12 = 500 lies on the first bound and still belongs to the lower bracket: 6000 x 5 % =
    // 300. No allowance comes off a bonus.
    QTest::newRow("2008-03 6000: 300") << march2008 << qint64(600000) << qint64(30000);
    // One cent more moves the whole bonus to 10 %, and the deduction is taken once, not twelve
    // times: 600.001 - 25 = 575.001, a jump of 275. Cutting 600001 / 12 down to 50000 cents would
    // put it back on the bound and give 300, so the bracket must be chosen without losing the
    // remainder.
    QTest::newRow("2008-03 6000.01: 575.001") << march2008 << qint64(600001) << qint64(57500);
    QTest::newRow("2008-03 24000: 2375") << march2008 << qint64(2400000) << qint64(237500);
    QTest::newRow("2008-03 24000.01: 3475.0015") << march2008 << qint64(2400001) << qint64(347500);
    QTest::newRow("2008-03 1200000: 469625") << march2008 << qint64(120000000) << qint64(46962500);
    QTest::newRow("2008-03 1200000.01: 524625.0045")
        << march2008 << qint64(120000001) << qint64(52462500);
    const Schedule *october2018 = &kOctober2018;
    // 16.50 x 3 % is 49.5 cents, the exact half that goes up for a bonus too.
    QTest::newRow("2018-10 16.50: 0.495 up") << october2018 << qint64(1650) << qint64(50);
    QTest::newRow("2018-10 35999.99: 1079.9997")
        << october2018 << qint64(3599999) << qint64(108000);
    QTest::newRow("2018-10 36000: 1080") << october2018 << qint64(3600000) << qint64(108000);
    QTest::newRow("2018-10 36000.01: 3390.001") << october2018 << qint64(3600001) << qint64(339000);
    QTest::newRow("2018-10 144000: 14190") << october2018 << qint64(14400000) << qint64(1419000);
    QTest::newRow("2018-10 144000.01: 27390.002")
        << october2018 << qint64(14400001) << qint64(2739000);
    QTest::newRow("2018-10 960000: 328840") << october2018 << qint64(96000000) << qint64(32884000);
    // 960000.01 x 45 % - 15160 = 416840.0045, against 328840 a cent lower at 35 %.
    QTest::newRow("2018-10 960000.01: 416840.0045")
        << october2018 << qint64(96000001) << qint64(41684000);
}

void TestSchedules::bonusTaxOnTheBounds() {
    QFETCH(const Schedule *, schedule);
    QFETCH(qint64, bonus);
    QFETCH(qint64, tax);
    QCOMPARE(bonusTax(*schedule, bonus), tax);
}

void TestSchedules::registry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("annual");
    QTest::addColumn<const Schedule *>("monthly");
    QTest::addColumn<QString>("noticeMentions");
    // Ties go to the window's plan under the window's own table only.
    QTest::addColumn<bool>("windowTie");
    QTest::newRow("2008-03") << "2008-03"
                             << "2008-03-01"
                             << "2011-08-31" << false << &kMarch2008 << "2007年12月29日" << false;
    QTest::newRow("2011-09") << "2011-09"
                             << "2011-09-01"
                             << "2018-09-30" << false << &kSeptember2011 << "2011年6月30日" << true;
    QTest::newRow("2018-10") << "2018-10"
                             << "2018-10-01"
                             << "2018-12-31" << false << &kOctober2018 << "财税〔2018〕98号"
                             << false;
    // The annual rules keep October 2018's monthly table beside their own yearly one.
    QTest::newRow("2019") << "2019"
                          << "2019-01-01"
                          << "" << true << &kOctober2018 << "财税〔2018〕164号" << false;
}

void TestSchedules::registry() {
    QFETCH(QString, name);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, annual);
    QFETCH(const Schedule *, monthly);
    QFETCH(QString, noticeMentions);
    QFETCH(bool, windowTie);
    const QByteArray utf8 = name.toUtf8();
    const Rules *rules = findRules(std::string_view(utf8.constData(), utf8.size()));
    // Stops the test here if the name is not found, before rules is dereferenced below.
    QVERIFY(rules);
    // A string_view need not end in a null character, so the length is passed along with the
    // pointer.
    const auto text = [](std::string_view view) {
        return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
    };
    QCOMPARE(text(rules->name), name);
    QCOMPARE(text(rules->from), from);
    QCOMPARE(text(rules->to), to);
    QCOMPARE(rules->model == TaxModel::Annual, annual);
    QCOMPARE(rules->tie, windowTie ? TiePreference::WindowPlan : TiePreference::UnroundedOptimum);
    QCOMPARE(rules->monthly.monthlyAllowance, monthly->monthlyAllowance);
    // Compares addresses, not contents: the rules must refer to the very bracket array of the
    // schedule, and an equal copy would fail.
    QCOMPARE(rules->monthly.brackets.data(), monthly->brackets.data());
    QVERIFY(text(rules->notice).contains(noticeMentions));
    if (annual) {
        QCOMPARE(rules->annual.brackets.data(), kAnnual2019.brackets.data());
        QCOMPARE(text(rules->separateBonusUntil), QStringLiteral("2027-12-31"));
    } else {
        // Rules that tax by the month must leave the yearly table empty.
        QVERIFY(rules->annual.brackets.empty());
    }
}

// Unknown names find nothing; the default is September 2011's, and the
// periods follow one another without a gap.
void TestSchedules::unknownNames() {
    QVERIFY(!findRules(""));
    // Names match whole: this one is the start of 2011-09, and the next adds a month to 2019, yet
    // neither is found.
    QVERIFY(!findRules("2011"));
    QVERIFY(!findRules("2019-01"));
    QCOMPARE(defaultRules().name, std::string_view("2011-09"));
    QCOMPARE(defaultRules().monthly.brackets.data(), kSeptember2011.brackets.data());
    // Also guards the loop below, which runs to one less than this size and reads one row of
    // nextDays each time. A fifth set of rules needs a fourth pair of dates.
    QCOMPARE(allRules().size(), std::size_t(4));
    const char *const nextDays[][2] = {
        {"2011-08-31", "2011-09-01"}, {"2018-09-30", "2018-10-01"}, {"2018-12-31", "2019-01-01"}};
    for (std::size_t i = 0; i + 1 < allRules().size(); ++i) {
        // The last day of one period and the first day of the next are both spelled out, which
        // avoids date arithmetic and also fixes the order of allRules() from oldest to newest.
        QCOMPARE(allRules()[i].to, std::string_view(nextDays[i][0]));
        QCOMPARE(allRules()[i + 1].from, std::string_view(nextDays[i][1]));
    }
}

// Generates a main() that creates no application object, so tests added here cannot count on one.
// The moc include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestSchedules)
#include "tst_schedules.moc"
