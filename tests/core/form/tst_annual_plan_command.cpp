/*
 * Presses the annual plan command on a sheet held in memory and compares the texts it leaves with
 * figures worked out by hand. The data tables hold the three inputs as typed (pay, months left,
 * bonuses already paid) and a list of expected entries, most of them built by joining a month grid
 * to entries for the bonus, its tax and the totals. press() types the inputs, resets the write
 * counts and runs the command; checkFields() then reads the entries back. The remaining tests look
 * at which fields are written and at what a second press leaves behind.
 */
#include "core/form/annual_plan_command.h"
#include "support/memory_fields.h"

#include <QtTest>

#include <cstdlib>

using namespace tovanic;
using tovanic::test::MemoryFields;

namespace {

// Expectations are "N=text" (field N shows exactly that text) or "N~amount"
// (field N shows an amount within 1e-6 of it, where the last digits of a sum
// of doubles are not worth working out by hand).

// The month grid of a plan over the last m months: "0" before them.
QStringList grid(int m, const QString &wage, const QString &tax) {
    QStringList expected;
    for (int month = 1; month <= 12; ++month) {
        // The plan fills the end of the year: m = 2 gives November and December (month > 10), m =
        // 12 gives January too, as 1 > 0.
        const bool wageMonth = month > 12 - m;
        expected << QString("%1=%2").arg(field::wage(month)).arg(wageMonth ? wage : "0")
                 << QString("%1=%2").arg(field::monthTax(month)).arg(wageMonth ? tax : "0");
    }
    return expected;
}

// QFAIL returns from this helper only, not from the test that called it, so a caller would run on
// after a mismatch. The calls here are the last statement of their tests; keep them there, or
// check for failure after the call.
void checkFields(const MemoryFields &fields, const QStringList &expected) {
    for (const QString &entry : expected) {
        // An entry needs one of the two marks, because parts[1] is read below without a check of
        // the list's size.
        const bool exact = entry.contains('=');
        const QStringList parts = entry.split(exact ? '=' : '~');
        const int number = parts[0].toInt();
        const QString shown = QString::fromStdString(fields.text(number));
        if (exact) {
            // Compared as text, not as a number, so the digits shown count as well: 0.05 does not
            // match "0.0500000000029104".
            if (shown != parts[1])
                QFAIL(qPrintable(QString("Text%1 shows \"%2\", expected \"%3\"")
                                     .arg(number)
                                     .arg(shown, parts[1])));
        } else {
            const double amount = std::strtod(shown.toStdString().c_str(), nullptr);
            // strtod gives 0 for an empty text, so without the test for emptiness a blank field
            // would pass wherever an amount near 0 is expected.
            if (shown.isEmpty() || qAbs(amount - parts[1].toDouble()) > 1e-6)
                QFAIL(qPrintable(QString("Text%1 shows \"%2\", expected about %3")
                                     .arg(number)
                                     .arg(shown, parts[1])));
        }
    }
}

// Types the three inputs over whatever the sheet holds and leaves the other fields as they are, so
// a second press starts from the results of the first.
void press(MemoryFields &fields, const QString &pay, const QString &months, const QString &paid) {
    fields.texts[field::kPay] = pay.toStdString();
    fields.texts[field::kMonthsLeft] = months.toStdString();
    fields.texts[field::kPaidBonuses] = paid.toStdString();
    // Cleared just before the command runs, so that the counts stand for this press alone.
    fields.writes.clear();
    annualPlanCommand(fields);
}

} // namespace

class TestAnnualPlan : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs plan_data() before plan() and pairs them by name, so the two have to be renamed
    // together. The same goes for monthsLeft.
    void plan_data();
    void plan();
    void monthsLeft_data();
    void monthsLeft();
    void writesOnlyItsFields();
    void secondPressLeavesNothingOfTheFirst();
};

void TestAnnualPlan::plan_data() {
    QTest::addColumn<QString>("pay");    // Text1
    QTest::addColumn<QString>("months"); // Text31
    QTest::addColumn<QString>("paid");   // Text32
    QTest::addColumn<QStringList>("expected");

    // Nothing paid: 18000 of bonus at 3 %, the rest as wages.
    QTest::newRow("P 0, m 12, 100000: range 4")
        << "100000"
        << ""
        << ""
        << grid(12, "6833.33333333333", "228.333333333333") +
               QStringList{"26=18000", "27=540", "28~3280", "30=0", "31=12", "32=0"};
    // 3000 of tax on 30000 already paid; 4000 more fill bracket 2 at 10 %.
    QTest::newRow("P 30000, m 12, 100000: range 11")
        << "100000"
        << "12"
        << "30000" << grid(12, "8000", "345") + QStringList{"26=4000", "27=400", "28=4540",
                                                            "30=2895", "31=12",  "32=30000"};
    // The wage is 30500 - 18000 = 12500, the top of its bracket: 9000 above the allowance at 20 %
    // less 555 is 1245, and 540 on the bonus makes 1785.
    QTest::newRow("P 0, m 1, 30500: range 6")
        << "30500"
        << "1"
        << "0" << grid(1, "12500", "1245") + QStringList{"26=18000", "27=540", "28=1785",
                                                         "30=0",     "31=1",   "32=0"};
    // Within the last 0.1 of range 6 the plan of range 8 is what shows.
    QTest::newRow("P 0, m 1, 30500.05: range 8 over range 6")
        << "30500.05"
        << "1"
        << "0"
        << grid(1, "12500.05", "1245.0125") + QStringList{"26=18000", "27=540", "28=1785.0125"};
    // The break-even of ranges 8 and 10 is 17200 + 18000 + 0.1.
    QTest::newRow("P 0, m 1, 35200.1: range 8 up to the break-even")
        << "35200.1"
        << "1"
        << "0" << grid(1, "17200.1", "2420.025") + QStringList{"26=18000", "27=540", "28=2960.025"};
    // Keeping the bonus at 18000 would cost 2420.05 + 540 = 2960.05 here, a little more than the
    // 2960.02 of a wage of 8000 with the larger bonus.
    QTest::newRow("P 0, m 1, 35200.2: range 10 above it")
        << "35200.2"
        << "1"
        << "0" << grid(1, "8000", "345") + QStringList{"26=27200.2", "27=2615.02", "28=2960.02"};
    // Text28 and Text30 agree by chance: one is 12 x 45 of wage tax, the other 3 % of the 18000
    // already paid.
    QTest::newRow("P 18000, m 12, 60000: range 2, no room in bracket 1")
        << "60000"
        << "12"
        << "18000"
        << grid(12, "5000", "45") + QStringList{"26=0", "27=0", "28=540", "30=540", "32=18000"};
    // Six wages of 12500 take 75000, and the 0.05 left over is a bonus taxed at 20 %. The extra
    // digits in Text26 are what remains of 75000.05 as a double once 75000 is taken off.
    QTest::newRow("P 80000, m 6, 75000.05: range 14 over range 7")
        << "75000.05"
        << "6"
        << "80000"
        << grid(6, "12500", "1245") +
               QStringList{"26=0.0500000000029104", "27~0.01", "28~7470.01", "30=15445"};
    // The bonus stops at 54000, the top of bracket 2 (5400 - 105 = 5295). The other 246000 makes
    // twelve wages of 20500, so the total is 12 x 3245 + 5295 = 44235.
    QTest::newRow("P 0, m 12, 300000: range 15")
        << "300000"
        << "12"
        << "0" << grid(12, "20500", "3245") + QStringList{"26=54000", "27=5295", "28=44235"};
    // With 80000 paid, 108000 - 80000 = 28000 still fits in bracket 3. It is taxed at the plain 20
    // %, 5600, because the quick deduction is already used up in the 15445 on the paid part.
    QTest::newRow("P 80000, m 12, 300000: range 15 filling bracket 3")
        << "300000"
        << "12"
        << "80000"
        << grid(12, "22666.6666666667", "3786.66666666667") +
               QStringList{"26=28000", "27=5600", "28~51040", "30=15445"};
    // The paid bonuses sit exactly on the top of bracket 3, so the room is 0 and the whole pay
    // goes into wages.
    QTest::newRow("P 108000, m 12, 200000: range 15 without room")
        << "200000"
        << "12"
        << "108000"
        << grid(12, "16666.6666666667", "2286.66666666667") +
               QStringList{"26=0", "27=0", "28~27440", "30=21045"};
    // 21045 on 108000 less 2895 on 30000.
    QTest::newRow("P 30000, m 1, 100000: range 24")
        << "100000"
        << "1"
        << "30000"
        << grid(1, "22000", "3620") + QStringList{"26=78000", "27=18150", "28=21770", "30=2895"};
    // Same bonus as in the row above, as the room depends on P and not on the months: 108000 -
    // 30000 = 78000. The remaining 82000 makes two wages of 41000, and 2 x 8495 + 18150 = 35140.
    QTest::newRow("P 30000, m 2, 160000: range 25")
        << "160000"
        << "2"
        << "30000" << grid(2, "41000", "8495") + QStringList{"26=78000", "27=18150", "28=35140"};
    // Here the wages are filled first, to 38500 each, and the bonus takes the remaining 46000 at
    // 25 %. Paid and new bonus make 166000, still inside the bracket that ends at 420000.
    QTest::newRow("P 120000, m 4, 200000: range 17")
        << "200000"
        << "4"
        << "120000"
        << grid(4, "38500", "7745") + QStringList{"26=46000", "27=11500", "28=42480", "30=28995"};
    // The bonus tops up the 500000 to 660000, at 30 %; the other 240000 makes three wages of
    // 80000.
    QTest::newRow("P 500000, m 3, 400000: range 39")
        << "400000"
        << "3"
        << "500000"
        << grid(3, "80000", "21270") +
               QStringList{"26=160000", "27=48000", "28=111810", "30=147245"};
    // 58500 is the upper bound of the 30 % wage bracket and belongs to it. The next row is one fen
    // higher and taxed at 35 %, with the tax going on without a jump: 13745.0035.
    QTest::newRow("P 660000, m 1, 58500: range 19")
        << "58500"
        << "1"
        << "660000"
        << grid(1, "58500", "13745") + QStringList{"26=0", "27=0", "28=13745", "30=195245"};
    QTest::newRow("P 660000, m 1, 58500.01: range 39 without room")
        << "58500.01"
        << "1"
        << "660000"
        << grid(1, "58500.01", "13745.0035") +
               QStringList{"26=0", "27=0", "28=13745.0035", "30=195245"};
    QTest::newRow("P 0, m 12, 2000000: range 41")
        << "2000000"
        << "12"
        << "0"
        << grid(12, "111666.666666667", "35170") +
               QStringList{"26=660000", "27=195245", "28~617285"};
    // Paid bonuses in bonus bracket 6 (239495 of tax on 700000).
    QTest::newRow("P 700000, m 12, 50000: range 2")
        << "50000"
        << "12"
        << "700000"
        << grid(12, "4166.66666666667", "20") +
               QStringList{"26=0", "27=0", "28~240", "30=239495", "32=700000"};
    QTest::newRow("P 700000, m 12, 70000: range 5")
        << "70000"
        << "12"
        << "700000"
        << grid(12, "5833.33333333333", "128.333333333333") +
               QStringList{"26=0", "27=0", "28~1540", "30=239495"};
    // Wages stop at 58500, where the next yuan would cost 35 %, the same rate that the bonus pays
    // in bracket 6. The other 98000 goes out as bonus: 12 x 13745 + 34300 = 199240.
    QTest::newRow("P 700000, m 12, 800000: range 42")
        << "800000"
        << "12"
        << "700000"
        << grid(12, "58500", "13745") +
               QStringList{"26=98000", "27=34300", "28=199240", "30=239495"};
    // 330495 on 960000 less 239495.
    QTest::newRow("P 700000, m 12, 1500000: range 44")
        << "1500000"
        << "12"
        << "700000"
        << grid(12, "103333.333333333", "31420") +
               QStringList{"26=260000", "27=91000", "28~468040", "30=239495"};
    // Paid bonuses in bonus bracket 7 (436495 of tax on 1000000): no bonus.
    QTest::newRow("P 1000000, m 12, 900000: range 45")
        << "900000"
        << "12"
        << "1000000"
        << grid(12, "75000", "19520") +
               QStringList{"26=0", "27=0", "28=234240", "30=436495", "32=1000000"};
    // The wages have reached 45 %, the rate of bonus bracket 7, so a bonus would save nothing and
    // stays 0.
    QTest::newRow("P 1000000, m 12, 1200000: range 46")
        << "1200000"
        << "12"
        << "1000000"
        << grid(12, "100000", "29920") + QStringList{"26=0", "27=0", "28=359040", "30=436495"};
    // Text32 itself is replaced by 0, not just read as 0; the next row expects the same for a text
    // without a number.
    QTest::newRow("negative P counts as nothing paid")
        << "100000"
        << "12"
        << "-500"
        << grid(12, "6833.33333333333", "228.333333333333") +
               QStringList{"26=18000", "27=540", "28~3280", "30=0", "32=0"};
    QTest::newRow("P as text without number")
        << "100000"
        << "12"
        << "元"
        << grid(12, "6833.33333333333", "228.333333333333") +
               QStringList{"26=18000", "27=540", "30=0", "32=0"};
    // The tax withheld is worked out from the room: 18000 - 13000.
    QTest::newRow("P 5000") << "20000"
                            << "12"
                            << "5000"
                            << grid(12, "1666.66666666667", "0") +
                                   QStringList{"26=0", "27=0", "28=0", "30=150", "32=5000"};
    // 18000 - (18000 - 0.01) is not 0.01 in doubles.
    QTest::newRow("P 0.01, m 9, 1244000.09: range 40 on its seam")
        << "1244000.09"
        << "9"
        << "0.01"
        << grid(9, "64888.9", "15981.115") + QStringList{"26=659999.99", "27=195244.9997",
                                                         "28~339075.0347",
                                                         "30=0.000299999999951979", "32=0.01"};
    // A bonus of only 54000 would cost 106440.03 + 5295 = 111735.03, so at this pay the bonus of
    // 108000 is cheaper by no more than 0.005.
    QTest::newRow("P 0, m 12, 561000.1: range 23 on its seam")
        << "561000.1"
        << "12"
        << "0"
        << grid(12, "37750.0083333333", "7557.50208333333") +
               QStringList{"26=108000", "27=21045", "28~111735.025"};
    // The bonus tops up the paid 1617.49 to 54000. The wage rounds to 8000 at 15 digits, while its
    // tax still shows the rounding error of the sums behind it.
    QTest::newRow("P 1617.49, m 2: range 13 on its seam")
        << "68382.51000000001"
        << "2"
        << "1617.49"
        << grid(2, "8000", "345.000000000001") +
               QStringList{"26=52382.51", "27=5246.4753", "28~5936.4753", "30=48.5247"};
    // The pay stays on the sheet as typed, but nothing is planned from it: wages, bonus and taxes
    // are 0.
    QTest::newRow("negative pay") << "-100"
                                  << "12"
                                  << ""
                                  << grid(12, "0", "0") +
                                         QStringList{"1=-100", "26=0", "27=0", "28=0"};
}

void TestAnnualPlan::plan() {
    QFETCH(QString, pay);
    QFETCH(QString, months);
    QFETCH(QString, paid);
    QFETCH(QStringList, expected);

    MemoryFields fields;
    // A field that the command fails to write still shows "before" and cannot pass for a result.
    for (int number : kAllFields)
        fields.texts[number] = "before";
    press(fields, pay, months, paid);
    checkFields(fields, expected);
}

// Text31 counts when its leading number is a whole one from 1 to 12, and then stays as typed;
// otherwise it is replaced by 12. The pay of 35000 tells the two apart, being tax-free over 12
// months and taxed over 7.
void TestAnnualPlan::monthsLeft_data() {
    QTest::addColumn<QString>("months");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("expected");

    // 35000 over 12 months is range 1; over 7 months it is range 2 (5000 a month).
    const QStringList twelve = grid(12, "2916.66666666667", "0") + QStringList{"28=0"};
    const QStringList seven = grid(7, "5000", "45") + QStringList{"28=315"};
    QTest::newRow("empty") << ""
                           << "12" << twelve;
    QTest::newRow("0") << "0"
                       << "12" << twelve;
    QTest::newRow("13") << "13"
                        << "12" << twelve;
    QTest::newRow("-3") << "-3"
                        << "12" << twelve;
    // A fraction is not rounded to 2 or 3 but refused like a number out of range.
    QTest::newRow("2.5") << "2.5"
                         << "12" << twelve;
    QTest::newRow("abc") << "abc"
                         << "12" << twelve;
    QTest::newRow("7") << "7"
                       << "7" << seven;
    QTest::newRow("7abc") << "7abc"
                          << "7abc" << seven;
    // Judged by value and not by spelling: 7.0 is whole, so it is kept with its decimal.
    QTest::newRow("7.0") << "7.0"
                         << "7.0" << seven;
}

void TestAnnualPlan::monthsLeft() {
    QFETCH(QString, months);
    QFETCH(QString, shown);
    QFETCH(QStringList, expected);

    MemoryFields fields;
    press(fields, "35000", months, "0");
    QCOMPARE(QString::fromStdString(fields.text(field::kMonthsLeft)), shown);
    // The count catches what the text cannot: a field written again with the same text it already
    // had.
    QCOMPARE(fields.writes[field::kMonthsLeft], shown == months ? 0 : 1);
    checkFields(fields, expected);
}

void TestAnnualPlan::writesOnlyItsFields() {
    MemoryFields fields;
    // These inputs are valid as typed, so none of them has a reason to be corrected and written
    // back.
    press(fields, "300000", "12", "80000");
    // The sheet and the tax withheld; the inputs are left as typed.
    for (int number : kAllFields) {
        const bool written = (number >= 2 && number <= 28) || number == field::kPaidBonusTax;
        QVERIFY2((fields.writes[number] > 0) == written, qPrintable(QString::number(number)));
    }
    QCOMPARE(fields.text(field::kPay), "300000");
    QCOMPARE(fields.text(field::kPaidBonuses), "80000");
}

void TestAnnualPlan::secondPressLeavesNothingOfTheFirst() {
    MemoryFields fields;
    // The first press puts a wage and a tax into every month. The second plans December alone, so
    // it has to set January to November back to 0.
    press(fields, "2000000", "12", "0");
    press(fields, "30500", "1", "");
    checkFields(fields, grid(1, "12500", "1245") +
                            QStringList{"26=18000", "27=540", "28=1785", "30=0", "31=1", "32=0"});
}

// No application object is created, as the fields live in memory. The .moc file has to be included
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_APPLESS_MAIN(TestAnnualPlan)
#include "tst_annual_plan_command.moc"
