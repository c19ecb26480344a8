// Amounts and month counts read from a text's cells, and the check of
// UTF-8, on the cells where a fast reading could take a wrong turn: blanks
// at either end, a point without decimals or a third decimal, a sign,
// digits beyond 64 bits, a byte that is not ASCII where a look of eight or
// sixteen bytes ends.
#include "payroll/plan/cell_amounts.h"
#include "payroll/text/utf8.h"

#include <QtTest>

#include <string>

using namespace tovanic::payroll;

// Makes AmountError known to Qt's meta-type system, through which the data tables store and fetch
// the values of their columns.
Q_DECLARE_METATYPE(AmountError)

class TestCellAmounts : public QObject {
    Q_OBJECT

  private slots:
    void centsOfText_data();
    void centsOfText();
    void monthsOfText_data();
    void monthsOfText();
    void firstInvalidUtf8_data();
    void firstInvalidUtf8();
};

// Each row is a text with the answer expected of readCents. The limits lie close together on
// purpose: a text just inside one stands near a text just outside it.
void TestCellAmounts::centsOfText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<AmountError>("error");
    QTest::addColumn<qlonglong>("cents"); // when there is no error

    // Amounts are whole cents, so "7.05" is 705 and "12", without a point, is 1200.
    const auto good = [](const char *name, const QByteArray &text, qlonglong cents) {
        QTest::newRow(name) << text << AmountError::None << cents;
    };
    // The 0 only fills the column: centsOfText does not look at the cents of a refused text.
    const auto bad = [](const char *name, const QByteArray &text, AmountError error) {
        QTest::newRow(name) << text << error << qlonglong(0);
    };
    good("zero with two decimals", "0.00", 0);
    good("one whole digit", "7.05", 705);
    good("three whole digits", "747.87", 74787);
    good("five whole digits", "93005.54", 9300554);
    good("six whole digits", "350249.66", 35024966);
    good("nines", "9999.99", 999999);
    // Twelve whole digits are the most an amount may have; the row of thirteen below is one cent
    // more and is TooLarge.
    good("the largest", "999999999999.99", 99999999999999);
    // Fifteen whole digits, yet accepted: the limit is on the value, not on the length of the
    // text, so zeros in front must not count towards it.
    good("zeros before the largest", "000999999999999.99", 99999999999999);
    good("twelve digits with zeros before", "000000000001.23", 123);
    good("many zeros before", "00000000000000000000012.50", 1250);
    good("no point", "12", 1200);
    good("zero alone", "0", 0);
    good("one decimal", "1.5", 150);
    good("one decimal, four bytes", "12.3", 1230);
    good("a cent", "0.01", 1);
    good("a blank before", " 12.34", 1234);
    good("a blank after", "12.34 ", 1234);
    good("tabs around", "\t12.34\t", 1234);
    // A minus sign before zero is taken as plain 0, while "-12.34" is Negative. A sign alone
    // therefore does not decide the error.
    good("zero with a minus sign", "-0.00", 0);
    bad("empty", "", AmountError::NotCents);
    bad("a blank only", " ", AmountError::NotCents);
    bad("point without decimals", "12.", AmountError::NotCents);
    bad("point without decimals, four bytes", "123.", AmountError::NotCents);
    bad("point without whole digits", ".50", AmountError::NotCents);
    bad("third decimal", "12.345", AmountError::NotCents);
    bad("third decimal, point third from the end", "1.234", AmountError::NotCents);
    bad("negative", "-12.34", AmountError::Negative);
    bad("plus sign", "+12.34", AmountError::NotCents);
    bad("plus sign, eight bytes", "+1234.56", AmountError::NotCents);
    bad("letter among the decimals", "12.3a", AmountError::NotCents);
    bad("letter as the first decimal", "12.a4", AmountError::NotCents);
    // The byte '/' is 0x2F, just below '0', and ':' is 0x3A, just above '9'. A digit test off by
    // one at either end would count them as -1 or 10, so both stand in several places of the text.
    bad("the byte before 0 after eight digits", "12345678/.00", AmountError::NotCents);
    bad("the byte before 0 as the last decimal", "12.3/", AmountError::NotCents);
    bad("letter among the whole digits", "1a.34", AmountError::NotCents);
    bad("the byte before 0", "/0.00", AmountError::NotCents);
    bad("the byte after 9", ":0.00", AmountError::NotCents);
    bad("the byte after 9 among nine", "12345678:.00", AmountError::NotCents);
    bad("a blank inside", "1 2.00", AmountError::NotCents);
    bad("comma for the point", "12,34", AmountError::NotCents);
    // The digits one and two as U+FF11 and U+FF12, three bytes each. They look like digits to a
    // person, but only the ASCII ones count.
    bad("full-width digits", "\xEF\xBC\x91\xEF\xBC\x92.00", AmountError::NotCents);
    // 0xB1 is '1' (0x31) with its high bit set. A reading that dropped that bit would take the
    // text for 1231.00.
    bad("a byte with its high bit among digits", "123\xB1.00", AmountError::NotCents);
    bad("thirteen whole digits", "1000000000000.00", AmountError::TooLarge);
    // This is 2 to the power of 64, which wraps to 0 in an unsigned 64-bit number. Without a check
    // made before the overflow it would pass as an amount of zero.
    bad("digits beyond 64 bits", "18446744073709551616.00", AmountError::TooLarge);
    bad("digits beyond 64 bits, no point", "18446744073709551616", AmountError::TooLarge);
    bad("twenty nines", "99999999999999999999.00", AmountError::TooLarge);
}

void TestCellAmounts::centsOfText() {
    QFETCH(QByteArray, text);
    QFETCH(AmountError, error);
    QFETCH(qlonglong, cents);
    // No good row expects -1, so a call that reports None without storing an amount fails the
    // comparison below.
    Cents read = -1;
    QCOMPARE(readCents(std::string_view(text.constData(), std::size_t(text.size())), read), error);
    if (error == AmountError::None)
        QCOMPARE(qlonglong(read), cents);
}

// The same text is read both as months and as a month count. The two answers differ only for "0"
// and "00", which are a count but not months.
void TestCellAmounts::monthsOfText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("months");     // from 1 to 12, or -1: refused
    QTest::addColumn<int>("monthCount"); // from 0 to 12, or -1: refused

    QTest::newRow("one") << QByteArray("1") << 1 << 1;
    QTest::newRow("nine") << QByteArray("9") << 9 << 9;
    QTest::newRow("twelve") << QByteArray("12") << 12 << 12;
    QTest::newRow("zero before") << QByteArray("07") << 7 << 7;
    QTest::newRow("two zeros before") << QByteArray("012") << 12 << 12;
    QTest::newRow("zero") << QByteArray("0") << -1 << 0;
    QTest::newRow("two zeros") << QByteArray("00") << -1 << 0;
    QTest::newRow("thirteen") << QByteArray("13") << -1 << -1;
    QTest::newRow("twenty") << QByteArray("20") << -1 << -1;
    QTest::newRow("a blank before") << QByteArray(" 7") << 7 << 7;
    QTest::newRow("a blank after") << QByteArray("7 ") << 7 << 7;
    QTest::newRow("a letter after") << QByteArray("1a") << -1 << -1;
    QTest::newRow("the byte before 0") << QByteArray("/") << -1 << -1;
    QTest::newRow("the byte after 9") << QByteArray("1:") << -1 << -1;
    // Taken as a digit, ':' would be worth 10, which lies within 1 to 12. A check of the range
    // alone would let it through, so the byte itself has to be refused.
    QTest::newRow("the byte after 9 alone") << QByteArray(":") << -1 << -1;
    QTest::newRow("minus one") << QByteArray("-1") << -1 << -1;
    QTest::newRow("a half") << QByteArray("2.5") << -1 << -1;
    QTest::newRow("empty") << QByteArray("") << -1 << -1;
}

void TestCellAmounts::monthsOfText() {
    QFETCH(QByteArray, text);
    QFETCH(int, months);
    QFETCH(int, monthCount);
    const Cell cell(CellKind::Field, std::string_view(text.constData(), std::size_t(text.size())));
    int read = -1;
    const AmountError error = readMonths(cell, read);
    // The table holds no error column: a negative number stands for the refusal, and each of the
    // two functions has an error of its own for it.
    QCOMPARE(error, months < 0 ? AmountError::NotMonths : AmountError::None);
    if (months >= 0)
        QCOMPARE(read, months);
    // Set back so that the second comparison cannot pass on the number left by readMonths.
    read = -1;
    const AmountError countError = readMonthCount(cell, read);
    QCOMPARE(countError, monthCount < 0 ? AmountError::NotMonthCount : AmountError::None);
    if (monthCount >= 0)
        QCOMPARE(read, monthCount);
}

// The expected number is an offset counted from 0, so a bad 8th byte is 7.
void TestCellAmounts::firstInvalidUtf8_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("bad"); // -1: none

    // Runs of these lengths put the byte after them last in a look of eight, sixteen or thirty-two
    // bytes, or first in the next one.
    const QByteArray a7(7, 'a'), a8(8, 'a'), a15(15, 'a'), a16(16, 'a'), a31(31, 'a');
    QTest::newRow("empty") << QByteArray() << -1;
    QTest::newRow("forty ASCII bytes") << QByteArray(40, 'x') << -1;
    QTest::newRow("bad 8th byte") << a7 + "\xFF" << 7;
    QTest::newRow("bad 9th byte") << a8 + "\xFF" << 8;
    QTest::newRow("bad 16th byte") << a15 + "\xFF" + a16 << 15;
    QTest::newRow("bad 17th byte") << a16 + "\xFF" << 16;
    // The character takes three bytes, at offsets 14 to 16, so the first sixteen bytes end inside
    // it. That must not count as a cut sequence.
    QTest::newRow("a character across the 16th byte") << QByteArray(14, 'a') + "张" + a16 << -1;
    // The bad byte follows at 14 + 3 = 17. The check has to go on after the whole character, not
    // at offset 16, which is its last byte.
    QTest::newRow("bad byte after a character across the 16th byte")
        << QByteArray(14, 'a') + "张\xFF" << 17;
    // Two bytes of a sequence of three. The offset told is that of the first byte, 15, not the end
    // of the text, where the third is missed.
    QTest::newRow("a sequence cut at the end") << a15 + "\xE5\xBC" << 15;
    // These bytes would decode to U+D800. They have the shape of a sequence of three, but UTF-8
    // does not allow surrogates.
    QTest::newRow("a surrogate") << QByteArray("\xED\xA0\x80") << 0;
    // These four bytes would decode to U+110000, one past the last code point.
    QTest::newRow("beyond U+10FFFF after sixteen bytes") << a16 + "\xF4\x90\x80\x80" << 16;
    QTest::newRow("an overlong form at the 32nd byte") << a31 + "\xC0\xAF" << 31;
    QTest::newRow("a continuation byte alone at the 8th") << a7 + "\x80" + a8 << 7;
}

void TestCellAmounts::firstInvalidUtf8() {
    QFETCH(QByteArray, text);
    QFETCH(int, bad);
    // The full name is needed: inside the class the plain name finds the test slot, which hides
    // the function.
    const std::size_t found = tovanic::payroll::firstInvalidUtf8(
        std::string_view(text.constData(), std::size_t(text.size())));
    QCOMPARE(found == std::string_view::npos ? -1 : int(found), bad);
}

QTEST_APPLESS_MAIN(TestCellAmounts)
#include "tst_cell_amounts.moc"
