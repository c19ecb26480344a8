// Amounts in cents as rows show them, and the exact sums of a whole payroll,
// which may pass what 64 bits hold.
#include "payroll/plan/cell_amounts.h"
#include "payroll/text/cents_text.h"

#include <QtTest>

#include <cstdint>
#include <limits>

using namespace tovanic::payroll;

class TestPayrollSums : public QObject {
    Q_OBJECT

  private slots:
    void centsWithTwoDecimals_data();
    void centsWithTwoDecimals();
    void sumsPastSixtyFourBits_data();
    void sumsPastSixtyFourBits();
};

void TestPayrollSums::centsWithTwoDecimals_data() {
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("zero") << qint64(0) << QByteArray("0.00");
    QTest::newRow("one cent") << qint64(1) << QByteArray("0.01");
    QTest::newRow("ten cents") << qint64(10) << QByteArray("0.10");
    QTest::newRow("one yuan") << qint64(100) << QByteArray("1.00");
    QTest::newRow("odd digit count") << qint64(123456789) << QByteArray("1234567.89");
    QTest::newRow("negative") << qint64(-1234) << QByteArray("-12.34");
    QTest::newRow("negative cent") << qint64(-5) << QByteArray("-0.05");
    QTest::newRow("eight digits of yuan") << qint64(9999999999) << QByteArray("99999999.99");
    QTest::newRow("nine digits of yuan") << qint64(10000000000) << QByteArray("100000000.00");
    QTest::newRow("a power of ten") << qint64(-100000000) << QByteArray("-1000000.00");
    QTest::newRow("largest in a file") << qint64(kMaxCents) << QByteArray("999999999999.99");
    QTest::newRow("64-bit largest")
        << qint64(std::numeric_limits<std::int64_t>::max()) << QByteArray("92233720368547758.07");
    QTest::newRow("64-bit smallest")
        << qint64(std::numeric_limits<std::int64_t>::min()) << QByteArray("-92233720368547758.08");
}

void TestPayrollSums::centsWithTwoDecimals() {
    QFETCH(qint64, cents);
    QFETCH(QByteArray, text);
    char line[2 + kMostCentsBytes] = "x,";
    const char *const end = putCents(line + 2, cents);
    QCOMPARE(QByteArray(line, end - line), "x," + text);
    // The same in a buffer with room after it, which it may overwrite.
    char room[2 + kMostCentsBytes + kCentsRoomSlack] = "x,";
    const char *const roomEnd = putCentsInRoom(room + 2, cents);
    QCOMPARE(QByteArray(room, roomEnd - room), "x," + text);
    CentsSum sum;
    sum.add(cents);
    QCOMPARE(QByteArray::fromStdString(sum.text()), text);
}

// Sums worked out by hand: kMaxCents is 10^14 - 1 cents, 100000 of them
// 10^19 - 10^5 cents, past 2^63 (about 9.22 * 10^18).
void TestPayrollSums::sumsPastSixtyFourBits_data() {
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<int>("times");
    QTest::addColumn<qint64>("then"); // added once at the end
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("past 2^63") << qint64(kMaxCents) << 100000 << qint64(0)
                               << QByteArray("99999999999999000.00");
    QTest::newRow("below -2^63") << -qint64(kMaxCents) << 100000 << qint64(-1)
                                 << QByteArray("-99999999999999000.01");
    QTest::newRow("twice the 64-bit largest")
        << qint64(std::numeric_limits<std::int64_t>::max()) << 2 << qint64(2)
        << QByteArray("184467440737095516.16");
    QTest::newRow("down again from past 2^64")
        << qint64(std::numeric_limits<std::int64_t>::max()) << 3
        << qint64(std::numeric_limits<std::int64_t>::min()) << QByteArray("184467440737095516.13");
}

void TestPayrollSums::sumsPastSixtyFourBits() {
    QFETCH(qint64, amount);
    QFETCH(int, times);
    QFETCH(qint64, then);
    QFETCH(QByteArray, text);
    CentsSum one, halves, second;
    for (int i = 0; i < times; ++i) {
        one.add(amount);
        (i % 2 == 0 ? halves : second).add(amount);
    }
    one.add(then);
    second.add(then);
    halves.add(second);
    QCOMPARE(QByteArray::fromStdString(one.text()), text);
    QVERIFY(halves == one);
}

QTEST_APPLESS_MAIN(TestPayrollSums)
#include "tst_payroll_sums.moc"
