/*
 * Checks the tax bracket of a wage, the bracket of a bonus and the tax on a wage against tables of
 * worked values. Each _data slot fills a table, and Qt Test then runs the slot of the same name
 * without _data once per row, where QFETCH takes the values by column name. The rows sit on both
 * sides of a bracket's upper limit, since the limit itself still belongs to the lower bracket. A
 * negative wage or one that is not a number gives an empty optional, which is kept apart from a
 * tax of 0.
 */
#include "core/amount_text.h"
#include "core/window_engine/tax/bonus_tax.h"
#include "core/window_engine/tax/brackets_2011.h"
#include "core/window_engine/tax/wage_tax.h"

#include <QtTest>

#include <limits>

using namespace tovanic;

namespace {
// Stands for an empty optional in the int columns, so that rows with and without a bracket share
// one table. It must stay outside the bracket numbers, 0 to 7.
constexpr int kNone = -1; // no bracket
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

int orNone(std::optional<int> bracket) {
    return bracket.value_or(kNone);
}
} // namespace

class TestTax : public QObject {
    Q_OBJECT

  private slots:
    void wageBracketOfWage_data();
    void wageBracketOfWage();
    void bonusBracketOfBonus_data();
    void bonusBracketOfBonus();
    void wageTax_data();
    void wageTax();
    void negativeWageHasNoTax_data();
    void negativeWageHasNoTax();
};

void TestTax::wageBracketOfWage_data() {
    QTest::addColumn<double>("wage");
    QTest::addColumn<int>("bracket");
    QTest::newRow("0") << 0.0 << 0;
    QTest::newRow("3500") << 3500.0 << 0;
    QTest::newRow("3500.01") << 3500.01 << 1;
    QTest::newRow("5000") << 5000.0 << 1;
    QTest::newRow("5000.01") << 5000.01 << 2;
    QTest::newRow("8000") << 8000.0 << 2;
    QTest::newRow("8000.01") << 8000.01 << 3;
    QTest::newRow("12500") << 12500.0 << 3;
    QTest::newRow("12500.01") << 12500.01 << 4;
    QTest::newRow("38500") << 38500.0 << 4;
    QTest::newRow("38500.01") << 38500.01 << 5;
    QTest::newRow("58500") << 58500.0 << 5;
    QTest::newRow("58500.01") << 58500.01 << 6;
    QTest::newRow("83500") << 83500.0 << 6;
    QTest::newRow("83501") << 83501.0 << 7;
    QTest::newRow("huge") << 1e300 << 7;
    // -0.0 compares equal to 0.0, so it does not count as negative.
    QTest::newRow("negative zero") << -0.0 << 0;
    QTest::newRow("-0.01") << -0.01 << kNone;
    QTest::newRow("not a number") << kNaN << kNone;
}

void TestTax::wageBracketOfWage() {
    QFETCH(double, wage);
    QFETCH(int, bracket);
    QCOMPARE(orNone(wageBracket(wage)), bracket);
}

void TestTax::bonusBracketOfBonus_data() {
    QTest::addColumn<double>("bonus");
    QTest::addColumn<int>("bracket");
    // Bonus brackets start at 1: a bonus of 0 is already in bracket 1, while a wage of 0 is in
    // bracket 0.
    QTest::newRow("0") << 0.0 << 1;
    QTest::newRow("18000") << 18000.0 << 1;
    QTest::newRow("18001") << 18001.0 << 2;
    QTest::newRow("54000") << 54000.0 << 2;
    QTest::newRow("54000.01") << 54000.01 << 3;
    QTest::newRow("108000") << 108000.0 << 3;
    QTest::newRow("108000.01") << 108000.01 << 4;
    QTest::newRow("420000") << 420000.0 << 4;
    QTest::newRow("420000.01") << 420000.01 << 5;
    QTest::newRow("660000") << 660000.0 << 5;
    QTest::newRow("660000.01") << 660000.01 << 6;
    QTest::newRow("960000") << 960000.0 << 6;
    QTest::newRow("960001") << 960001.0 << 7;
    QTest::newRow("-1") << -1.0 << kNone;
    QTest::newRow("not a number") << kNaN << kNone;
}

void TestTax::bonusBracketOfBonus() {
    QFETCH(double, bonus);
    QFETCH(int, bracket);
    QCOMPARE(orNone(bonusBracket(bonus)), bracket);
}

void TestTax::wageTax_data() {
    QTest::addColumn<double>("wage");
    QTest::addColumn<QString>("tax");
    // (wage - 3500) x rate - quick deduction, worked out by hand from the brackets.
    QTest::newRow("0") << 0.0 << "0";
    QTest::newRow("3500") << 3500.0 << "0";
    // 3500.01 has no exact binary form: less 3500 it leaves about 0.01000000000021828, and 3% of
    // that is this text, not 0.0003.
    QTest::newRow("3500.01") << 3500.01 << "0.000300000000006548";
    QTest::newRow("3501") << 3501.0 << "0.03";
    QTest::newRow("4000") << 4000.0 << "15";
    QTest::newRow("5000") << 5000.0 << "45";
    QTest::newRow("5000.01") << 5000.01 << "45.001";
    QTest::newRow("8000") << 8000.0 << "345";
    QTest::newRow("10000") << 10000.0 << "745";
    QTest::newRow("12500") << 12500.0 << "1245";
    QTest::newRow("20000") << 20000.0 << "3120";
    QTest::newRow("38500") << 38500.0 << "7745";
    QTest::newRow("58500") << 58500.0 << "13745";
    QTest::newRow("83500") << 83500.0 << "22495";
    // 80001 x 45% - 13505 = 22495.45. One less gives 80000 x 35% - 5505 = 22495, so the tax does
    // not jump at the limit.
    QTest::newRow("83501") << 83501.0 << "22495.45";
    QTest::newRow("100000") << 100000.0 << "29920";
    // An infinite wage still has to give a value; the text for it comes from amountToText.
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "溢出";
}

void TestTax::wageTax() {
    QFETCH(double, wage);
    QFETCH(QString, tax);
    const std::optional<double> shui0 = yuexinshui(wage);
    // QVERIFY leaves the slot when it fails, so an empty optional is not dereferenced below.
    QVERIFY(shui0.has_value());
    QCOMPARE(QString::fromStdString(amountToText(*shui0)), tax);
}

void TestTax::negativeWageHasNoTax_data() {
    QTest::addColumn<double>("wage");
    QTest::newRow("-0.01") << -0.01;
    QTest::newRow("-3000") << -3000.0;
    QTest::newRow("not a number") << kNaN;
}

void TestTax::negativeWageHasNoTax() {
    QFETCH(double, wage);
    QCOMPARE(yuexinshui(wage), std::nullopt);
}

QTEST_APPLESS_MAIN(TestTax)
#include "tst_tax.moc"
