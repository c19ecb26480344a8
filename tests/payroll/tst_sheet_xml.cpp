// The pieces of a sheet's XML that the workbook writer makes itself: the
// columns' letters, numbers in their shortest form as spreadsheets read it,
// amounts of cents written from their digits as their doubles would be.
#include "payroll/output/sheet_xml.h"

#include <QtTest>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

using namespace tovanic::payroll;

// Checks the small writers behind a sheet's XML: column letters and numbers against listed texts,
// and cents against an oracle built on std::to_chars. Both number writers fill a buffer that the
// caller supplies, which the helpers turn into strings. The cents are compared by computation,
// over far more amounts than a table could list.
class TestSheetXml : public QObject {
    Q_OBJECT

  private slots:
    void columnLetters_data();
    void columnLetters();
    void numbers_data();
    void numbers();
    void centsAsTheirDoubles();
};

namespace {

// The buffer is exactly kMostSheetNumberBytes long, so that constant must cover the longest text,
// and 1.7976931348623157E+308 below already takes 23 bytes.
std::string sheetNumber(double number) {
    char text[kMostSheetNumberBytes];
    return {text, putSheetNumber(text, number)};
}

std::string sheetCents(std::int64_t cents) {
    char text[kMostSheetNumberBytes];
    return {text, putSheetCents(text, cents)};
}

// The oracle: the shortest text of the double, its exponent's e upper case.
std::string shortest(double number) {
    // Plain std::to_chars gives the shortest text that reads back as the same double, and fixed
    // notation on a tie: 100000 becomes 1e+05, five characters against six, while 10000 stays as
    // it is. It writes no closing zero, so the end pointer bounds the string.
    char text[64];
    std::string made(text, std::to_chars(text, text + sizeof text, number).ptr);
    if (const std::size_t e = made.find('e'); e != std::string::npos)
        made[e] = 'E';
    return made;
}

} // namespace

void TestSheetXml::columnLetters_data() {
    QTest::addColumn<qulonglong>("column");
    QTest::addColumn<QString>("letters");
    QTest::newRow("the first") << 0ull << "A";
    QTest::newRow("the 26th") << 25ull << "Z";
    QTest::newRow("the 27th") << 26ull << "AA";
    QTest::newRow("the 52nd") << 51ull << "AZ";
    QTest::newRow("the 53rd") << 52ull << "BA";
    QTest::newRow("the 702nd") << 701ull << "ZZ";
    QTest::newRow("the 703rd") << 702ull << "AAA";
    // X, F and D count 24, 6 and 4: 24 * 676 + 6 * 26 + 4 = 16384, which is index 16383.
    QTest::newRow("the last of a sheet, 16384th") << 16383ull << "XFD";
}

void TestSheetXml::columnLetters() {
    QFETCH(qulonglong, column);
    QFETCH(QString, letters);
    // Qualified, because the slot of the same name hides the function inside this class.
    QCOMPARE(QString::fromStdString(tovanic::payroll::columnLetters(column)), letters);
}

void TestSheetXml::numbers_data() {
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("written");
    QTest::newRow("a whole number") << 12.0 << "12";
    QTest::newRow("two decimals") << 6833.33 << "6833.33";
    QTest::newRow("the shortest that gives it back") << 9599.94 << "9599.94";
    QTest::newRow("seventeen digits") << 0.30000000000000004 << "0.30000000000000004";
    QTest::newRow("an exponent where shorter") << 100000.0 << "1E+05";
    QTest::newRow("none where as long") << 10000.0 << "10000";
    QTest::newRow("a large exponent") << 1e22 << "1E+22";
    QTest::newRow("a small one") << 1.5e-7 << "1.5E-07";
    QTest::newRow("no exponent for a tenth") << 0.1 << "0.1";
    QTest::newRow("negative zero") << -0.0 << "-0";
    QTest::newRow("the least above zero") << std::numeric_limits<double>::denorm_min() << "5E-324";
    QTest::newRow("the greatest") << std::numeric_limits<double>::max()
                                  << "1.7976931348623157E+308";
}

void TestSheetXml::numbers() {
    QFETCH(double, number);
    QFETCH(QString, written);
    QCOMPARE(QString::fromStdString(sheetNumber(number)), written);
}

// Every amount of up to 30000.00 either way, and amounts of every size, as
// the shortest text of the double nearest to them says them.
void TestSheetXml::centsAsTheirDoubles() {
    // QFAIL leaves only the lambda, so the loops go on after a wrong amount.
    const auto check = [](std::int64_t cents) {
        const std::string written = sheetCents(cents);
        const std::string expected = shortest(static_cast<double>(cents) / 100);
        if (written != expected)
            QFAIL(qPrintable(
                QString("%1 cents: %2, not %3")
                    .arg(cents)
                    .arg(QString::fromStdString(written), QString::fromStdString(expected))));
    };
    for (std::int64_t cents = -3'000'000; cents <= 3'000'000; ++cents)
        check(cents);
    // Next to powers of ten the number of digits and the choice of an exponent change: 10000000
    // cents are 1E+05, one cent more is 100000.01. Eighteen zeros is the limit, as 7 * 10^18 still
    // fits in 64 bits and 10^19 does not.
    for (int zeros = 0; zeros <= 18; ++zeros) {
        std::int64_t power = 1;
        for (int i = 0; i < zeros; ++i)
            power *= 10;
        for (std::int64_t step = -3; step <= 3; ++step) {
            check(power + step);
            check(-power - step);
            check(power * 7 + step);
        }
    }
    // A fixed seed gives the same amounts in every run. The shift by 0 to 62 bits spreads their
    // sizes; unshifted, nearly all would have 18 or 19 digits.
    std::mt19937_64 random(2011);
    for (int i = 0; i < 200'000; ++i)
        check(static_cast<std::int64_t>(random()) >> (random() % 63));
    // The least value has no positive counterpart in 64 bits, so it cannot be handled by plain
    // negation.
    check(std::numeric_limits<std::int64_t>::min());
    check(std::numeric_limits<std::int64_t>::max());
}

QTEST_APPLESS_MAIN(TestSheetXml)
#include "tst_sheet_xml.moc"
