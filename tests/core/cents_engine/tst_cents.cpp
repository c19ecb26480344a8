// Taxes in exact cents: the wage and bonus taxes of the September-2011
// schedule worked by hand, the table against the official notice, and the
// nearest cent of a double.
#include "core/cents_engine/cents.h"
#include "core/cents_engine/schedule.h"

#include <QtTest>

#include <cmath>

using namespace tovanic::cents;

// Runs the engine's whole-cent tax functions against rows whose results were worked by hand. Qt
// Test calls each slot ending in _data first, then the slot of the same name without the suffix
// once for each row, where QFETCH reads the row's columns. The slots share no state, so rows can
// be added or reordered freely. Amounts are whole cents, except the doubles given to nearestCent
// and the hundredths of a cent given to roundHundredths.
class TestCents : public QObject {
    Q_OBJECT

  private slots:
    void tableOfSeptember2011();
    void wageTaxIsRoundedHalfUpToTheCent_data();
    void wageTaxIsRoundedHalfUpToTheCent();
    void bonusTaxIsRoundedHalfUpToTheCent_data();
    void bonusTaxIsRoundedHalfUpToTheCent();
    void addedBonusTax_data();
    void addedBonusTax();
    void roundingOfHundredths_data();
    void roundingOfHundredths();
    void nearestCentOfTheExactDouble_data();
    void nearestCentOfTheExactDouble();
};

// The notice's table, in yuan of taxable monthly income: 1500 at 3 %, 4500
// at 10 %, 9000 at 20 %, 35000 at 25 %, 55000 at 30 %, 80000 at 35 %, above
// at 45 %; the allowance 3500. Each quick deduction is the one before plus
// the bound between them times the step in rate, which makes the tax rise
// without a jump across every bound.
void TestCents::tableOfSeptember2011() {
    const Schedule &s = kSeptember2011;
    QCOMPARE(s.monthlyAllowance, Cents(350000));
    // QCOMPARE returns from the slot when it fails, so a table of another length never reaches the
    // loop, which would index past the seven expected values.
    QCOMPARE(s.brackets.size(), std::size_t(7));
    // Bounds are taxable income, after the allowance: 150000 is reached at a wage of 5000 yuan.
    const Cents bounds[] = {150000, 450000, 900000, 3500000, 5500000, 8000000, kNoUpper};
    const int percents[] = {3, 10, 20, 25, 30, 35, 45};
    const Cents deductions[] = {0, 10500, 55500, 100500, 275500, 550500, 1350500};
    for (std::size_t i = 0; i < s.brackets.size(); ++i) {
        QCOMPARE(s.brackets[i].upper, bounds[i]);
        QCOMPARE(s.brackets[i].percent, percents[i]);
        QCOMPARE(s.brackets[i].quickDeduction, deductions[i]);
        // The first bracket has none below it. For the second, 0 + 150000 x (10 - 3) / 100 =
        // 10500; the bounds are whole yuan, so the integer division drops nothing.
        if (i > 0) {
            const Bracket &below = s.brackets[i - 1];
            QCOMPARE(s.brackets[i].quickDeduction,
                     below.quickDeduction +
                         below.upper * (s.brackets[i].percent - below.percent) / 100);
        }
    }
}

void TestCents::wageTaxIsRoundedHalfUpToTheCent_data() {
    // The column type, the type of each value streamed into a row and the type in QFETCH must be
    // identical, hence the qint64 around every literal.
    QTest::addColumn<qint64>("wage");
    QTest::addColumn<qint64>("tax");
    // Exact tax in yuan in the name: (wage - 3500) x rate - deduction.
    QTest::newRow("0") << qint64(0) << qint64(0);
    QTest::newRow("3500") << qint64(350000) << qint64(0);
    QTest::newRow("3500.01: 0.0003") << qint64(350001) << qint64(0);
    // 17 cents at 3 % are 51 hundredths of a cent, the first wage to owe a cent; 16 would give 48
    // and round to 0.
    QTest::newRow("3500.17: 0.0051") << qint64(350017) << qint64(1);
    QTest::newRow("3500.83: 0.0249") << qint64(350083) << qint64(2);
    QTest::newRow("3500.84: 0.0252") << qint64(350084) << qint64(3);
    // On the bound both brackets agree, 1500 x 3 % = 1500 x 10 % - 105 = 45, so this row cannot
    // tell which of them was used.
    QTest::newRow("5000: 45") << qint64(500000) << qint64(4500);
    QTest::newRow("5000.01: 45.001") << qint64(500001) << qint64(4500);
    QTest::newRow("5000.05: 45.005 rounds up") << qint64(500005) << qint64(4501);
    QTest::newRow("8000: 345") << qint64(800000) << qint64(34500);
    QTest::newRow("12666.66: 1286.665 rounds up") << qint64(1266666) << qint64(128667);
    QTest::newRow("38500.01: 7745.0025") << qint64(3850001) << qint64(774500);
    QTest::newRow("83500: 22495") << qint64(8350000) << qint64(2249500);
    QTest::newRow("83501: 22495.45") << qint64(8350100) << qint64(2249545);
    QTest::newRow("100000: 29920") << qint64(10000000) << qint64(2992000);
    QTest::newRow("999999999999.99: 449999984919.99955")
        << qint64(kMaxCents) << qint64(44999998492000);
}

void TestCents::wageTaxIsRoundedHalfUpToTheCent() {
    QFETCH(qint64, wage);
    QFETCH(qint64, tax);
    QCOMPARE(wageTax(kSeptember2011, wage), tax);
}

void TestCents::bonusTaxIsRoundedHalfUpToTheCent_data() {
    QTest::addColumn<qint64>("bonus");
    QTest::addColumn<qint64>("tax");
    // Exact tax in yuan in the name: bonus x rate - deduction.
    QTest::newRow("0") << qint64(0) << qint64(0);
    QTest::newRow("0.16: 0.0048") << qint64(16) << qint64(0);
    QTest::newRow("0.17: 0.0051") << qint64(17) << qint64(1);
    QTest::newRow("16.50: 0.495 rounds up") << qint64(1650) << qint64(50);
    QTest::newRow("18000: 540") << qint64(1800000) << qint64(54000);
    // The bracket is chosen by a twelfth of the bonus, but the quick deduction is taken once, so
    // the tax jumps by 1155 yuan here. A twelfth cut to whole cents would be 150000, still on the
    // bound, and would wrongly keep the 3 % rate.
    QTest::newRow("18000.01: 1695.001") << qint64(1800001) << qint64(169500);
    QTest::newRow("54000: 5295") << qint64(5400000) << qint64(529500);
    QTest::newRow("54000.05: 10245.01") << qint64(5400005) << qint64(1024501);
    QTest::newRow("108000: 21045") << qint64(10800000) << qint64(2104500);
    QTest::newRow("108000.09: 25995.0225") << qint64(10800009) << qint64(2599502);
    QTest::newRow("960000: 330495") << qint64(96000000) << qint64(33049500);
    QTest::newRow("960001: 418495.45") << qint64(96000100) << qint64(41849545);
    QTest::newRow("1000000: 436495") << qint64(100000000) << qint64(43649500);
}

void TestCents::bonusTaxIsRoundedHalfUpToTheCent() {
    QFETCH(qint64, bonus);
    QFETCH(qint64, tax);
    QCOMPARE(bonusTax(kSeptember2011, bonus), tax);
}

void TestCents::addedBonusTax_data() {
    QTest::addColumn<qint64>("paid");
    QTest::addColumn<qint64>("bonus");
    QTest::addColumn<qint64>("added");
    QTest::newRow("nothing paid, 18000") << qint64(0) << qint64(1800000) << qint64(54000);
    // 3295 on 34000 less 2895 on 30000.
    QTest::newRow("30000 paid, 4000 more") << qint64(3000000) << qint64(400000) << qint64(40000);
    // Across a bound: 1695.1 on 18001 less 539.97 on 17999.
    QTest::newRow("17999 paid, 2 more") << qint64(1799900) << qint64(200) << qint64(115513);
    // With no new bonus the taxes before and after are the same, whatever was paid.
    QTest::newRow("nothing more") << qint64(5000000) << qint64(0) << qint64(0);
}

void TestCents::addedBonusTax() {
    QFETCH(qint64, paid);
    QFETCH(qint64, bonus);
    QFETCH(qint64, added);
    // The slot's own name hides the engine's function inside the class, so the call has to be
    // qualified.
    QCOMPARE(tovanic::cents::addedBonusTax(kSeptember2011, paid, bonus), added);
}

void TestCents::roundingOfHundredths_data() {
    QTest::addColumn<qint64>("hundredths");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("0") << qint64(0) << qint64(0);
    QTest::newRow("0.49") << qint64(49) << qint64(0);
    QTest::newRow("0.5 up") << qint64(50) << qint64(1);
    QTest::newRow("1.99") << qint64(199) << qint64(2);
    // Halves go up, towards positive infinity, not away from zero, which would give -1 here.
    QTest::newRow("-0.5 up to 0") << qint64(-50) << qint64(0);
    // Adding 50 and dividing by 100 in C++ gives -1 / 100 = 0, since integer division truncates
    // towards zero; the expected -1 needs a floor.
    QTest::newRow("-0.51") << qint64(-51) << qint64(-1);
    QTest::newRow("-1.5 up to -1") << qint64(-150) << qint64(-1);
}

void TestCents::roundingOfHundredths() {
    QFETCH(qint64, hundredths);
    QFETCH(qint64, cents);
    QCOMPARE(roundHundredths(hundredths), cents);
}

void TestCents::nearestCentOfTheExactDouble_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<qint64>("cents");
    // The double nearest to 0.015 is 0.01499999999999999944...: one cent,
    // although 0.015 * 100 in doubles is exactly 1.5.
    QTest::newRow("0.015") << 0.015 << qint64(1);
    QTest::newRow("0.105") << 0.105 << qint64(10);
    QTest::newRow("2.675") << 2.675 << qint64(267);
    QTest::newRow("17999.995") << 17999.995 << qint64(1799999);
    // 0.005 is 0.00500000000000000010...: just above half a cent.
    QTest::newRow("0.005") << 0.005 << qint64(1);
    // 0.125 has an exact double, so this is a true tie at 12.5 cents; rounding half to even would
    // give 12.
    QTest::newRow("0.125, half a cent exactly, up") << 0.125 << qint64(13);
    QTest::newRow("100000.125, up") << 100000.125 << qint64(10000013);
    // The difference carries the rounding error of the larger operand, and so is not the double
    // nearest to 4000.07, yet it must still land on the same cent.
    QTest::newRow("4000.07 from 100000.07 - 96000") << (100000.07 - 96000) << qint64(400007);
    QTest::newRow("0.05 from 60000.05 - 60000") << (60000.05 - 60000) << qint64(5);
    QTest::newRow("18000") << 18000.0 << qint64(1800000);
    QTest::newRow("2^36 yuan") << std::ldexp(1.0, 36) << qint64(6871947673600);
    // Amounts past the range all give kMaxCents + 1, a value a caller can compare against.
    // Converting 1e300 or infinity straight to a 64-bit integer would be undefined.
    QTest::newRow("10^12 yuan, beyond") << 1e12 << qint64(kMaxCents + 1);
    QTest::newRow("1e300, beyond") << 1e300 << qint64(kMaxCents + 1);
    QTest::newRow("infinity, beyond") << HUGE_VAL << qint64(kMaxCents + 1);
    QTest::newRow("tiny") << 1e-300 << qint64(0);
    QTest::newRow("0") << 0.0 << qint64(0);
    // Negative amounts and NaN give 0, so the result alone does not tell them from a real zero.
    QTest::newRow("negative") << -3.0 << qint64(0);
    QTest::newRow("not a number") << std::nan("") << qint64(0);
}

void TestCents::nearestCentOfTheExactDouble() {
    QFETCH(double, amount);
    QFETCH(qint64, cents);
    QCOMPARE(nearestCent(amount), cents);
}

// The slots need no event loop, so this main creates no application object. The moc include after
// it supplies the meta-object code for a Q_OBJECT class defined in a source file.
QTEST_APPLESS_MAIN(TestCents)
#include "tst_cents.moc"
