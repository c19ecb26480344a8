// What a number format shows of a number, as CSV output writes a carried
// cell: each expectation worked out by hand from the format's rules.
#include "payroll/input/number_format.h"

#include <QtTest>

#include <string>

using namespace tovanic::payroll;

// Checks the text that ShownFormat makes of a number, as a table of cases with one check for all
// of them. QtTest calls shown_data() once to fill the table, then shown() once for each row, which
// picks the format by built-in ID or by code, appends the number to a string that already holds
// text and compares the whole result. The two methods meet only through the column names and
// types, so a change to a column has to be made in both. Rows share no state, and their order does
// not matter.
class TestNumberFormat : public QObject {
    Q_OBJECT

  private slots:
    void shown_data();
    void shown();
};

// Each row streams its values in the order of the columns, and QtTest checks each value's type
// against its column. That is why whole numbers are written 12.0: a plain 12 would be an int and
// be refused for a double column.
void TestNumberFormat::shown_data() {
    QTest::addColumn<QByteArray>("code"); // "#ID": the built-in format ID
    QTest::addColumn<double>("number");
    QTest::addColumn<QByteArray>("shown");

    // Digits, decimals and rounding: half away from zero, of the 15-digit
    // decimal (2.345 and 1.005 are a little below in binary).
    QTest::newRow("00000, staff numbers") << QByteArray("00000") << 12.0 << QByteArray("00012");
    // The zeros set a least width, not a greatest one: all seven digits stay though the code has
    // five places.
    QTest::newRow("00000, more digits")
        << QByteArray("00000") << 1234567.0 << QByteArray("1234567");
    QTest::newRow("0.00") << QByteArray("0.00") << 12.5 << QByteArray("12.50");
    QTest::newRow("0.00 of 2.345") << QByteArray("0.00") << 2.345 << QByteArray("2.35");
    QTest::newRow("0.00 of 1.005") << QByteArray("0.00") << 1.005 << QByteArray("1.01");
    // The product is worked out in binary and may miss 99999.96 by a little; the shown text must
    // still be the decimal one.
    QTest::newRow("0.00 of 8333.33 * 12")
        << QByteArray("0.00") << 8333.33 * 12 << QByteArray("99999.96");
    QTest::newRow("0 of 2.5") << QByteArray("0") << 2.5 << QByteArray("3");
    // Half away from zero goes down for a negative number: -3, where rounding half up or half to
    // even would give -2.
    QTest::newRow("0 of -2.5") << QByteArray("0") << -2.5 << QByteArray("-3");
    QTest::newRow("0.00 of -0.001, negative before rounding")
        << QByteArray("0.00") << -0.001 << QByteArray("-0.00");
    // 1e20 is more than a 64-bit integer holds, so the digits cannot come by way of such an
    // integer.
    QTest::newRow("0 of 1e20") << QByteArray("0") << 1e20 << QByteArray("100000000000000000000");
    QTest::newRow("0.00 of 999.999, carried")
        << QByteArray("0.00") << 999.999 << QByteArray("1000.00");
    QTest::newRow("built-in 2") << QByteArray("#2") << 7.0 << QByteArray("7.00");

    // Thousands: no separator; a trailing comma divides.
    QTest::newRow("#,##0") << QByteArray("#,##0") << 1234.5 << QByteArray("1235");
    QTest::newRow("#,##0.00") << QByteArray("#,##0.00") << 1234567.891 << QByteArray("1234567.89");
    QTest::newRow("built-in 4") << QByteArray("#4") << 1234.5 << QByteArray("1234.50");
    // 1234567 divided by 1000 is 1234.567, which rounds to 1235; the comma between the digit
    // places adds nothing to the text.
    QTest::newRow("#,##0, in thousands") << QByteArray("#,##0,") << 1234567.0 << QByteArray("1235");

    // Places that show a digit only where there is one, or a space.
    QTest::newRow("#.## of 12") << QByteArray("#.##") << 12.0 << QByteArray("12.");
    QTest::newRow("#.## of 0.5") << QByteArray("#.##") << 0.5 << QByteArray(".5");
    // With no 0 place in the code, zero has no digit to show and the text is empty.
    QTest::newRow("#,###, zero") << QByteArray("#,###") << 0.0 << QByteArray("");
    // The ? place holds a digit that is not needed, so 1.50 ends in a space instead of its last
    // zero.
    QTest::newRow("0.0? of 1.5") << QByteArray("0.0?") << 1.5 << QByteArray("1.5 ");
    // Digits fill the places from the right, around the literal hyphen: 4567 in the last four, 123
    // in the first three.
    QTest::newRow("000-0000") << QByteArray("000-0000") << 1234567.0 << QByteArray("123-4567");

    // Percentages.
    QTest::newRow("0%") << QByteArray("0%") << 0.125 << QByteArray("13%");
    QTest::newRow("0.00%") << QByteArray("0.00%") << 0.125 << QByteArray("12.50%");
    QTest::newRow("built-in 10") << QByteArray("#10") << 0.03 << QByteArray("3.00%");

    // Literal text, currencies, colours, widths and fills.
    QTest::newRow("0.00\"元\"") << QByteArray("0.00\"元\"") << 12.0 << QByteArray("12.00元");
    QTest::newRow("¥ unquoted") << QByteArray("¥#,##0.00") << 1234.5 << QByteArray("¥1234.50");
    // The minus sign goes before the whole section, currency included, and of the bracket only the
    // ¥ is shown, not the locale after the hyphen.
    QTest::newRow("[$¥-804]") << QByteArray("[$¥-804]#,##0.00") << -1234.5
                              << QByteArray("-¥1234.50");
    // The code starts with a backslash, so shown() takes it as a code and not as a built-in ID.
    QTest::newRow("\\# escaped") << QByteArray("\\#0") << 5.0 << QByteArray("#5");
    // The _) leaves one space, the place of the bracket that the negative section prints.
    QTest::newRow("0_);(0) positive") << QByteArray("0_);(0)") << 5.0 << QByteArray("5 ");
    QTest::newRow("0_);(0) negative") << QByteArray("0_);(0)") << -5.0 << QByteArray("(5)");
    QTest::newRow("[Red]0.00") << QByteArray("[Red]0.00") << 3.0 << QByteArray("3.00");
    const QByteArray accounting = "_-* #,##0.00_-;-* #,##0.00_-;_-* \"-\"??_-;_-@_-";
    QTest::newRow("accounting") << accounting << 1234.5 << QByteArray(" 1234.50 ");
    QTest::newRow("accounting, negative") << accounting << -1234.5 << QByteArray("-1234.50 ");
    QTest::newRow("accounting, zero") << accounting << 0.0 << QByteArray(" -   ");

    // Sections: positive, negative (no sign of its own), zero.
    QTest::newRow("0.00;[Red]-0.00 of -3")
        << QByteArray("0.00;[Red]-0.00") << -3.0 << QByteArray("-3.00");
    QTest::newRow("0.00;[Red]-0.00 of 3")
        << QByteArray("0.00;[Red]-0.00") << 3.0 << QByteArray("3.00");
    QTest::newRow("0;0;\"零\" of 0") << QByteArray("0;0;\"零\"") << 0.0 << QByteArray("零");
    // Negative zero equals zero, so it takes the third section and not the negative one.
    QTest::newRow("0;0;\"零\" of -0") << QByteArray("0;0;\"零\"") << -0.0 << QByteArray("零");
    QTest::newRow("0.00;(0.00) of -2") << QByteArray("0.00;(0.00)") << -2.0 << QByteArray("(2.00)");
    QTest::newRow(";;; hides") << QByteArray(";;;") << 5.0 << QByteArray("");
    QTest::newRow("built-in 37, negative") << QByteArray("#37") << -1234.0 << QByteArray("(1234)");

    // General, text, and what is not understood: the shortest decimal.
    QTest::newRow("General") << QByteArray("General") << 0.1 + 0.2
                             << QByteArray("0.30000000000000004");
    QTest::newRow("built-in 0") << QByteArray("#0") << 1234.56 << QByteArray("1234.56");
    QTest::newRow("G/通用格式, General in Chinese")
        << QByteArray("G/通用格式") << 1234.56 << QByteArray("1234.56");
    QTest::newRow("G/通用格式\"元\"")
        << QByteArray("G/通用格式\"元\"") << 12.5 << QByteArray("12.5元");
    QTest::newRow("@") << QByteArray("@") << 12.5 << QByteArray("12.5");
    QTest::newRow("built-in 49, text") << QByteArray("#49") << 12.0 << QByteArray("12");
    QTest::newRow("0.00E+00") << QByteArray("0.00E+00") << 1234.5 << QByteArray("1234.5");
    QTest::newRow("# ?/?, a fraction") << QByteArray("# ?/?") << 1.5 << QByteArray("1.5");
    // By its condition 5 would take the second section and read 5.00; the expected 5 is the plain
    // decimal instead.
    QTest::newRow("[>100], a condition") << QByteArray("[>100]0;0.00") << 5.0 << QByteArray("5");
    QTest::newRow("[DBNum1], Chinese numerals")
        << QByteArray("[DBNum1]0") << 12.0 << QByteArray("12");
    // The place 0 alone would round to 12, so 12.25 shows that the whole code is given up, not
    // just its open quote.
    QTest::newRow("a quote left open") << QByteArray("0\"x") << 12.25 << QByteArray("12.25");
    QTest::newRow("a built-in of a locale, 5") << QByteArray("#5") << 12.0 << QByteArray("12");
    // 255 places pad 12 with 253 zeros. One place more, in the next row, and the code is no longer
    // followed: the number appears unpadded.
    QTest::newRow("a code of 255 characters")
        << QByteArray(255, '0') << 12.0 << QByteArray(253, '0') + "12";
    QTest::newRow("a code of 256 characters") << QByteArray(256, '0') << 12.0 << QByteArray("12");

    // Dates: in ISO form, whatever their format.
    QTest::newRow("built-in 14") << QByteArray("#14") << 42064.0 << QByteArray("2015-03-01");
    // The time of day is dropped, not rounded: 0.75 of a day does not move the date on.
    QTest::newRow("built-in 14 of the afternoon")
        << QByteArray("#14") << 42064.75 << QByteArray("2015-03-01");
    QTest::newRow("yyyy\"年\"m\"月\"d\"日\"")
        << QByteArray("yyyy\"年\"m\"月\"d\"日\"") << 42064.0 << QByteArray("2015-03-01");
    // The code has no day field, yet the full date is written.
    QTest::newRow("[DBNum1][$-804]yyyy\"年\"m\"月\"")
        << QByteArray("[DBNum1][$-804]yyyy\"年\"m\"月\"") << 42064.0 << QByteArray("2015-03-01");
    QTest::newRow("yyyy/m/d;@") << QByteArray("yyyy/m/d;@") << 42064.0 << QByteArray("2015-03-01");
    QTest::newRow("built-in 31") << QByteArray("#31") << 42064.0 << QByteArray("2015-03-01");
    QTest::newRow("day 1") << QByteArray("#14") << 1.0 << QByteArray("1900-01-01");
    QTest::newRow("day 59") << QByteArray("#14") << 59.0 << QByteArray("1900-02-28");
    // The day numbers count a 29 February 1900, which did not exist. Day 59 is 28 February and day
    // 61 is 1 March, so 60 has no date and stays a number.
    QTest::newRow("day 60, a day no calendar has") << QByteArray("#14") << 60.0 << QByteArray("60");
    QTest::newRow("day 61") << QByteArray("#14") << 61.0 << QByteArray("1900-03-01");
    QTest::newRow("day 0") << QByteArray("yyyy-mm-dd") << 0.5 << QByteArray("0.5");
    QTest::newRow("the last day") << QByteArray("yyyy-mm-dd") << 2958465.0
                                  << QByteArray("9999-12-31");
    // The next day would fall in the year 10000, beyond four-digit years, so the number is shown
    // as it is.
    QTest::newRow("past the last day")
        << QByteArray("yyyy-mm-dd") << 2958466.0 << QByteArray("2958466");
    QTest::newRow("a negative date") << QByteArray("#14") << -1.0 << QByteArray("-1");

    // Date-times and times, rounded to the second.
    QTest::newRow("built-in 22") << QByteArray("#22") << 46381.395833333336
                                 << QByteArray("2026-12-25 09:30:00");
    // The time is less than a thousandth of a second short of midnight. Rounding it must carry
    // into the date, or the text would be 24:00:00 or the wrong day.
    QTest::newRow("built-in 22, a second before midnight rounded")
        << QByteArray("#22") << 42064.99999999 << QByteArray("2015-03-02 00:00:00");
    QTest::newRow("yyyy-mm-dd hh:mm")
        << QByteArray("yyyy-mm-dd hh:mm") << 42064.5 << QByteArray("2015-03-01 12:00:00");
    // The fraction is cut just below 9.5 / 24, so dropping the part of a second instead of
    // rounding would give 09:29:59.
    QTest::newRow("hh:mm:ss") << QByteArray("hh:mm:ss") << 0.395833333333333
                              << QByteArray("09:30:00");
    QTest::newRow("h:mm AM/PM, built-in 18") << QByteArray("#18") << 0.75 << QByteArray("18:00:00");
    QTest::newRow("上午/下午h\"时\"mm\"分\", built-in 34")
        << QByteArray("#34") << 0.75 << QByteArray("18:00:00");
    // 0.0003 of a day is 25.92 seconds, rounded to 26; the hours are written though the format has
    // none.
    QTest::newRow("mm:ss, built-in 45") << QByteArray("#45") << 0.0003 << QByteArray("00:00:26");
    QTest::newRow("hh:mm:ss of a date's time")
        << QByteArray("hh:mm:ss") << 42064.25 << QByteArray("06:00:00");
    QTest::newRow("hh:mm:ss.00") << QByteArray("hh:mm:ss.00") << 0.5 + 0.25 / 86400
                                 << QByteArray("12:00:00.25");
    QTest::newRow("a negative time") << QByteArray("hh:mm:ss") << -0.5 << QByteArray("-0.5");

    // Elapsed time, by its format's fields.
    QTest::newRow("[h]:mm") << QByteArray("[h]:mm") << 1.5 << QByteArray("36:00");
    // 1.5 days are 36 hours, and the 61 seconds add one minute and one second.
    QTest::newRow("built-in 46, [h]:mm:ss")
        << QByteArray("#46") << 1.5 + 61.0 / 86400 << QByteArray("36:01:01");
    QTest::newRow("[mm]:ss") << QByteArray("[mm]:ss") << 0.5 << QByteArray("720:00");
    // One day and 0.864 seconds: the hours run past 23 to 24, and the two decimals of the code
    // give .86.
    QTest::newRow("[h]:mm:ss.00") << QByteArray("[h]:mm:ss.00") << 1 + 0.864 / 86400
                                  << QByteArray("24:00:00.86");
    QTest::newRow("[h]\"小时\"") << QByteArray("[h]\"小时\"") << 2.0 << QByteArray("48小时");
    QTest::newRow("[h] of a negative time") << QByteArray("[h]:mm") << -1.5 << QByteArray("-1.5");
    QTest::newRow("[mm]:hh, hours within minutes")
        << QByteArray("[mm]:hh") << 0.5 << QByteArray("0.5");
}

void TestNumberFormat::shown() {
    QFETCH(QByteArray, code);
    QFETCH(double, number);
    QFETCH(QByteArray, shown);
    // Only a # followed by a digit means a built-in ID, so codes such as "#,##0" and "#.##" still
    // go to ofCode(). The size is tested before code[1] is read.
    const ShownFormat format =
        code.startsWith('#') && code.size() > 1 && code[1] >= '0' && code[1] <= '9'
            ? ShownFormat::ofBuiltIn(code.mid(1).toInt())
            : ShownFormat::ofCode(code.toStdString());
    // Text already in the string shows that append() adds to it and does not replace it, also
    // where the format shows nothing and "before:" must be left alone.
    std::string text = "before:";
    format.append(text, number);
    QCOMPARE(QByteArray::fromStdString(text), "before:" + shown);
}

QTEST_APPLESS_MAIN(TestNumberFormat)
#include "tst_number_format.moc"
