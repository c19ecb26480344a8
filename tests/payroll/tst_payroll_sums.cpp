// Amounts in cents as rows show them, a row's plan as its fields, and the
// exact sums of a whole payroll, which may pass what 64 bits hold.
#include "payroll/output/csv_rows.h"
#include "payroll/plan/cell_amounts.h"
#include "payroll/text/cents_text.h"

#include <QtTest>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

using namespace tovanic::payroll;

using PlanValues = std::vector<PlanValue>;
Q_DECLARE_METATYPE(PlanValues)

namespace {

// An amount's text from its parts, by the C library's own formatting of
// whole numbers.
QByteArray partsText(bool negative, std::uint64_t yuan, unsigned cents) {
    char text[48];
    std::snprintf(text, sizeof text, "%s%llu.%02u", negative ? "-" : "",
                  static_cast<unsigned long long>(yuan), cents);
    return text;
}

std::int64_t amountOf(bool negative, std::uint64_t yuan, unsigned cents) {
    const std::uint64_t magnitude = yuan * 100 + cents;
    return static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
}

// Every way an amount is written gives `text`: alone, in a buffer with room
// after it (filled with other bytes first), as a sum, and as a row's field.
void compareCentsTexts(std::int64_t cents, const QByteArray &text) {
    char line[2 + kMostCentsBytes] = "x,";
    const char *const end = putCents(line + 2, cents);
    QCOMPARE(QByteArray(line, end - line), "x," + text);
    // The same in a buffer with room after it, which it may overwrite.
    char room[2 + kMostCentsBytes + kCentsRoomSlack];
    std::memset(room, '7', sizeof room);
    std::memcpy(room, "x,", 2);
    const char *const roomEnd = putCentsInRoom(room + 2, cents);
    QCOMPARE(QByteArray(room, roomEnd - room), "x," + text);
    CentsSum sum;
    sum.add(cents);
    QCOMPARE(QByteArray::fromStdString(sum.text()), text);
    std::string row = "x";
    const PlanValue value = PlanValue::cents(cents);
    appendPlanFields(row, {&value, 1}, ',');
    QCOMPARE(QByteArray::fromStdString(row), "x," + text + "\n");
}

} // namespace

class TestPayrollSums : public QObject {
    Q_OBJECT

  private slots:
    void centsWithTwoDecimals_data();
    void centsWithTwoDecimals();
    void centsAtEveryDigitCount_data();
    void centsAtEveryDigitCount();
    void centsOfEveryFourDigitGroup();
    void planFieldsOfARow_data();
    void planFieldsOfARow();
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
    compareCentsTexts(cents, text);
}

// The first and the last amount of every number of digits of the yuan, with
// the cents at their ends, each way round: where a formatter that counts the
// digits, or writes a fixed number of them and takes back the zeros, goes
// wrong. Named by the text expected.
void TestPayrollSums::centsAtEveryDigitCount_data() {
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QByteArray>("text");
    QTest::addRow("0.00") << qint64(0) << QByteArray("0.00");
    constexpr std::uint64_t kMostYuan = std::numeric_limits<std::int64_t>::max() / 100;
    std::uint64_t lowest = 0; // of the digit count
    for (int digits = 1; digits <= 17; ++digits) {
        const std::uint64_t highest = std::min(lowest == 0 ? 9 : lowest * 10 - 1, kMostYuan - 1);
        for (const std::uint64_t yuan : {lowest, highest})
            for (const unsigned cents : {0U, 1U, 10U, 99U})
                for (const bool negative : {false, true}) {
                    if (yuan == 0 && cents == 0)
                        continue;
                    const QByteArray text = partsText(negative, yuan, cents);
                    QTest::addRow("%s", text.constData())
                        << qint64(amountOf(negative, yuan, cents)) << text;
                }
        lowest = lowest == 0 ? 10 : lowest * 10;
    }
    // The ends of 64 bits: 2^63 - 1 and -2^63 cents.
    QTest::addRow("%s", partsText(false, kMostYuan, 7).constData())
        << qint64(std::numeric_limits<std::int64_t>::max()) << partsText(false, kMostYuan, 7);
    QTest::addRow("%s", partsText(true, kMostYuan, 8).constData())
        << qint64(std::numeric_limits<std::int64_t>::min()) << partsText(true, kMostYuan, 8);
}

void TestPayrollSums::centsAtEveryDigitCount() {
    QFETCH(qint64, cents);
    QFETCH(QByteArray, text);
    compareCentsTexts(cents, text);
}

// Each group of four digits, as the first of the yuan and as the last two of
// them with the cents, both signs.
void TestPayrollSums::centsOfEveryFourDigitGroup() {
    for (unsigned group = 0; group < 10000; ++group) {
        for (const bool negative : {false, true}) {
            const std::uint64_t asFirst = group * std::uint64_t{100} + 56; // yuan ....56, 78 cents
            compareCentsTexts(amountOf(negative, asFirst, 78), partsText(negative, asFirst, 78));
            const bool belowZero = negative && group != 0; // 0 has no sign
            compareCentsTexts(amountOf(belowZero, group / 100, group % 100),
                              partsText(belowZero, group / 100, group % 100));
            if (QTest::currentTestFailed())
                return;
        }
    }
}

// A row's values as its plan's fields, each after a separator; expectations
// by hand.
void TestPayrollSums::planFieldsOfARow_data() {
    QTest::addColumn<PlanValues>("values");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QByteArray>("fields");
    const PlanValue empty{};
    QTest::newRow("empty months before a hire")
        << PlanValues{empty, empty, PlanValue::cents(140614), PlanValue::cents(140613)} << ','
        << QByteArray(",,,1406.14,1406.13\n");
    QTest::newRow("zeros between empty values")
        << PlanValues{PlanValue::cents(0), empty, PlanValue::cents(0), empty, empty} << ','
        << QByteArray(",0.00,,0.00,,\n");
    QTest::newRow("an empty value that holds a number")
        << PlanValues{PlanValue{PlanValue::Kind::Empty, -123456, 0}, PlanValue::cents(5),
                      PlanValue{PlanValue::Kind::Empty, std::numeric_limits<std::int64_t>::min(),
                                0}}
        << ',' << QByteArray(",,0.05,\n");
    QTest::newRow("counts of every digit count")
        << PlanValues{PlanValue::count(0),  PlanValue::count(9),         PlanValue::count(10),
                      PlanValue::count(12), PlanValue::count(99),        PlanValue::count(100),
                      PlanValue::count(-1), PlanValue::count(2147483647)}
        << ',' << QByteArray(",0,9,10,12,99,100,-1,2147483647\n");
    QTest::newRow("every text")
        << PlanValues{PlanValue::planText(PlanText::NotExempt),
                      PlanValue::planText(PlanText::IncomeAtMost),
                      PlanValue::planText(PlanText::DueAtMost),
                      PlanValue::planText(PlanText::BonusApart),
                      PlanValue::planText(PlanText::BonusFolded)}
        << ','
        << QByteArray(",否,是（收入不超过12万）,是（补税不超过400）,单独计税,并入综合所得\n");
    QTest::newRow("amounts about a million and 10^8 yuan")
        << PlanValues{PlanValue::cents(99999999),    PlanValue::cents(100000000),
                      PlanValue::cents(-100000000),  PlanValue::cents(9999999999),
                      PlanValue::cents(10000000000), PlanValue::cents(-1)}
        << ';' << QByteArray(";999999.99;1000000.00;-1000000.00;99999999.99;100000000.00;-0.01\n");
    // The most bytes a row's plan writes, in its buffer.
    PlanValues longest(kMostPlanColumns,
                       PlanValue::cents(std::numeric_limits<std::int64_t>::min()));
    QByteArray longestFields;
    for (std::size_t i = 0; i < kMostPlanColumns; ++i)
        longestFields += ",-92233720368547758.08";
    QTest::newRow("the longest amounts in every column") << longest << ',' << longestFields + "\n";
    PlanValues texts(kMostPlanColumns, PlanValue::planText(PlanText::IncomeAtMost));
    QByteArray textFields;
    for (std::size_t i = 0; i < kMostPlanColumns; ++i)
        textFields += ",是（收入不超过12万）";
    QTest::newRow("the longest text in every column") << texts << ',' << textFields + "\n";
}

void TestPayrollSums::planFieldsOfARow() {
    QFETCH(PlanValues, values);
    QFETCH(char, separator);
    QFETCH(QByteArray, fields);
    std::string line = "name";
    appendPlanFields(line, values, separator);
    QCOMPARE(QByteArray::fromStdString(line), "name" + fields);
    // Each value alone, as the session and the window write it.
    const QList<QByteArray> each = fields.chopped(1).split(separator); // "" first
    QCOMPARE(each.size(), qsizetype(values.size()) + 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        char text[kMostPlanFieldBytes];
        const QByteArray alone(text, putPlanValue(text, values[i]) - text);
        QCOMPARE(alone, each.at(qsizetype(i) + 1));
    }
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
