/*
 * Checks the reading of texts as amounts and the writing of amounts as texts, first from tables
 * and then over many generated values. The writing has two forms, amountToText() and
 * putAmountText() into a caller's buffer, and they must agree byte for byte. The C library serves
 * as a second opinion: strtod for what a text reads as, printf's rounding for the 15 significant
 * digits. The random generators have fixed seeds, so a failing value can be met again on the next
 * run.
 */
#include "core/amount_text.h"
#include "support/work_share.h"

#include <QtTest>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>

using tovanic::amountToText;
using tovanic::putAmountText;
using tovanic::textToAmount;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The same value to the last bit, with -0 and +0 told apart and NaN equal to NaN.
bool sameDouble(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// An amount written at 15 significant digits by the C library, as an oracle.
QByteArray fifteenDigits(double value) {
    // One digit before the point and 14 after it make 15 in all, whatever the size of the value.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    return buffer;
}

} // namespace

class TestAmountText : public QObject {
    Q_OBJECT

  private slots:
    void readsText_data();
    void readsText();
    void writesAmount_data();
    void writesAmount();
    void writesNoValueAsEmpty();
    void putsTheTextAmountToTextGives_data();
    void putsTheTextAmountToTextGives();
    void readsLikeTheCLibrary();
    void roundTripsAtFifteenDigits();
    void survivesHugeTexts();
};

// Each row gives a text and the double it must read as. The number at the start of the text counts
// and the rest is dropped; a text that starts with no number gives 0.
void TestAmountText::readsText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("amount");

    // The table the program documents for the reading rule.
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("number then letters") << "12abc" << 12.0;
    QTest::newRow("number then yuan") << "100元" << 100.0;
    QTest::newRow("yuan sign first") << "¥100" << 0.0;
    QTest::newRow("leading blanks") << "  45" << 45.0;
    QTest::newRow("blank inside") << "1 234.5" << 1234.5;
    QTest::newRow("comma ends") << "1,234" << 1.0;
    QTest::newRow("blank after sign") << "- 3000" << -3000.0;
    QTest::newRow("plus sign") << "+7" << 7.0;
    QTest::newRow("no integer digits") << ".5" << 0.5;
    QTest::newRow("second point ends") << "1.2.3" << 1.2;
    QTest::newRow("exponent e") << "1.5e3" << 1500.0;
    QTest::newRow("exponent D") << "2D2" << 200.0;
    QTest::newRow("hex 10") << "&H10" << 16.0;
    QTest::newRow("hex FFFF") << "&HFFFF" << -1.0;

    // Blanks, tabs and line feeds are removed anywhere; other white space ends the number.
    QTest::newRow("only blanks") << "   " << 0.0;
    QTest::newRow("tab and line feed inside") << "1\t2\n3" << 123.0;
    QTest::newRow("carriage return ends") << "12\r3" << 12.0;
    QTest::newRow("full-width blank ends") << "12　3" << 12.0;
    QTest::newRow("full-width digits") << "１２３" << 0.0;
    QTest::newRow("digit then full-width digit") << "1２" << 1.0;
    QTest::newRow("blanks inside exponent") << "1 e 3" << 1000.0;

    // Signs, points and exponents that do not complete a number.
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("plus alone") << "+" << 0.0;
    QTest::newRow("two signs") << "--5" << 0.0;
    QTest::newRow("point alone") << "." << 0.0;
    QTest::newRow("sign and point") << "-." << 0.0;
    QTest::newRow("negative fraction") << "-.25" << -0.25;
    QTest::newRow("trailing point") << "7." << 7.0;
    QTest::newRow("point before exponent") << "5.e2" << 500.0;
    // An exponent mark counts only with a digit after it. Otherwise the number ends before the
    // mark and the 3 is kept.
    QTest::newRow("exponent without digits") << "3e" << 3.0;
    QTest::newRow("exponent sign without digits") << "3e+" << 3.0;
    QTest::newRow("exponent then letters") << "3d-x" << 3.0;
    QTest::newRow("exponent alone") << "e5" << 0.0;
    QTest::newRow("negative exponent") << "25E-2" << 0.25;
    QTest::newRow("lower d exponent") << "1d1" << 10.0;
    QTest::newRow("leading zeros") << "000123.4500" << 123.45;
    QTest::newRow("cents") << "3500.01" << 3500.01;

    // "&H" and "&O": 16-bit up to FFFF, 32-bit above, either letter case.
    QTest::newRow("octal 17") << "&O17" << 15.0;
    // The top bit counts as the sign: hex 8000 is 32768, less 65536 gives -32768. From hex 10000
    // on the 32-bit width applies, so 65536 reads as it stands.
    QTest::newRow("hex 8000") << "&H8000" << -32768.0;
    QTest::newRow("hex 7FFF") << "&H7fff" << 32767.0;
    QTest::newRow("hex 10000") << "&H10000" << 65536.0;
    QTest::newRow("hex 7FFFFFFF") << "&H7FFFFFFF" << 2147483647.0;
    QTest::newRow("hex 80000000") << "&H80000000" << -2147483648.0;
    QTest::newRow("hex FFFFFFFF") << "&hffffffff" << -1.0;
    // The value sets the width, not the number of digits: with four leading zeros FFFF is still
    // 16-bit and reads as -1.
    QTest::newRow("hex leading zeros") << "&H0000FFFF" << -1.0;
    QTest::newRow("hex no digits") << "&H" << 0.0;
    QTest::newRow("hex stops at non-digit") << "&H1G" << 1.0;
    QTest::newRow("hex with blanks") << "& H 1 0" << 16.0;
    QTest::newRow("octal stops at 8") << "&o78" << 7.0;
    // Octal 177777 is hex FFFF and octal 200000 is hex 10000, so these two rows stand on either
    // side of the same border.
    QTest::newRow("octal 177777") << "&O177777" << -1.0;
    QTest::newRow("octal 200000") << "&O200000" << 65536.0;
    QTest::newRow("ampersand alone") << "&" << 0.0;
    QTest::newRow("ampersand other letter") << "&X10" << 0.0;
    // Hex 100000000 and octal 40000000000 are both 2^32, the first value that 32 bits cannot hold.
    // It has to read as infinity and not be cut down to 0.
    QTest::newRow("hex beyond 32 bits") << "&H100000000" << kInf;
    QTest::newRow("octal beyond 32 bits") << "&O40000000000" << kInf;

    // Beyond the range of a double.
    QTest::newRow("too large") << "1e999" << kInf;
    QTest::newRow("too large negative") << "-1e999" << -kInf;
    QTest::newRow("too small") << "1e-999" << 0.0;
    QTest::newRow("largest double") << "1.7976931348623157e308" << 1.7976931348623157e308;
    QTest::newRow("just past largest") << "1.8e308" << kInf;
    // The text the largest double is written as reads back as that double.
    QTest::newRow("largest written") << "1.79769313486232E+308" << 1.7976931348623157e308;
    QTest::newRow("largest written negative") << "-1.79769313486232e308" << -1.7976931348623157e308;
    // The same value spelt with 18 digits and a smaller exponent: the exception goes by value, not
    // by spelling.
    QTest::newRow("largest written, longer") << "179769313486232000e291" << 1.7976931348623157e308;
    QTest::newRow("past largest written") << "1.797693134862321E+308" << kInf;
    QTest::newRow("next past largest written") << "1.79769313486233E+308" << kInf;
    QTest::newRow("smallest subnormal") << "5e-324" << 4.9406564584124654e-324;
    // Half the smallest subnormal is about 2.47e-324; 2e-324 lies below that and rounds to 0.
    QTest::newRow("below half the smallest") << "2e-324" << 0.0;
    // This exponent is more than a 64-bit integer holds, and it must not wrap round to a small or
    // negative one.
    QTest::newRow("huge exponent digits") << "1e99999999999999999999999" << kInf;
    QTest::newRow("zeros times huge exponent") << "0.000e99999999999" << 0.0;
    // The 1 is the 1001st decimal, 10^-1001, and e1300 brings it to 10^299. Neither the zeros nor
    // the exponent may be judged out of range before the two are put together.
    QTest::newRow("many zeros then huge exponent") << "0." + QString(1000, '0') + "1e1300" << 1e299;
}

void TestAmountText::readsText() {
    QFETCH(QString, text);
    QFETCH(double, amount);
    const double read = textToAmount(text.toStdString());
    // The plain == lets -0 pass where the table says 0, so the sign of a zero is left open here,
    // for instance for "-" or "-.".
    QVERIFY2(sameDouble(read, amount) || read == amount,
             qPrintable(QString("read %1").arg(read, 0, 'g', 17)));
}

// An amount gets at most 15 significant digits, with trailing zeros dropped. Once rounded, values
// from 0.0001 up to 999999999999999 are written plainly, others with E, a sign and at least two
// exponent digits.
void TestAmountText::writesAmount_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");

    // The table the program documents for the number-to-text rule.
    QTest::newRow("45") << 45.0 << "45";
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.3";
    QTest::newRow("12") << 12.0 << "12";
    QTest::newRow("-12.5") << -12.5 << "-12.5";
    QTest::newRow("1214.134") << 1214.134 << "1214.134";
    QTest::newRow("one third") << 1.0 / 3 << "0.333333333333333";
    QTest::newRow("two thirds") << 2.0 / 3 << "0.666666666666667";
    QTest::newRow("fifteen nines") << 999999999999999.0 << "999999999999999";
    QTest::newRow("1e15") << 1e15 << "1E+15";
    QTest::newRow("eighteen digits") << 123456789012345678.0 << "1.23456789012346E+17";
    QTest::newRow("0.0001") << 0.0001 << "0.0001";
    QTest::newRow("0.00005") << 0.00005 << "5E-05";
    QTest::newRow("0.1 + 0.2 - 0.3") << 0.1 + 0.2 - 0.3 << "5.55111512312578E-17";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("zero") << 0.0 << "0";
    // Leading zeros are not significant: the 15 digits are counted from the 3, which brings out
    // the rounding noise of 3500.01 - 3500.
    QTest::newRow("tax of a cent above the allowance")
        << (3500.01 - 3500) * 0.03 << "0.000300000000006548";
    QTest::newRow("twelve taxes of 0.03") << 0.3600000000000001 << "0.36";

    // Rounding to 15 digits can carry into the next power of ten.
    QTest::newRow("carry to 1e15") << 999999999999999.5 << "1E+15";
    QTest::newRow("carry to 100000") << 99999.99999999999 << "100000";
    QTest::newRow("carry to 0.0001") << 0.00009999999999999999 << "0.0001";
    QTest::newRow("just under 0.0001") << 0.0000999999999999994 << "9.99999999999994E-05";
    QTest::newRow("largest plain") << 123456789012345.0 << "123456789012345";
    QTest::newRow("sixteen digits") << 1234567890123456.0 << "1.23456789012346E+15";
    QTest::newRow("fraction with zeros") << 1000.05 << "1000.05";
    QTest::newRow("plain negative small") << -0.00012 << "-0.00012";
    QTest::newRow("exponent three digits") << 1e100 << "1E+100";
    QTest::newRow("negative tiny") << -1e-300 << "-1E-300";
    QTest::newRow("smallest subnormal") << 4.9406564584124654e-324 << "4.94065645841247E-324";
    QTest::newRow("largest double") << 1.7976931348623157e308 << "1.79769313486232E+308";
    // Both infinities and NaN share one text, without a sign.
    QTest::newRow("infinity") << kInf << "溢出";
    QTest::newRow("negative infinity") << -kInf << "溢出";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "溢出";
}

void TestAmountText::writesAmount() {
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(amountToText(amount)), text);
    // The buffer has exactly the promised size, and the length of the text comes from the returned
    // end, not from a terminator.
    char buffer[tovanic::kMostAmountTextBytes];
    const char *const end = putAmountText(buffer, amount);
    QCOMPARE(QString::fromUtf8(buffer, end - buffer), text);
}

// No value gives an empty text, which keeps it apart from the "0" of a zero amount.
void TestAmountText::writesNoValueAsEmpty() {
    QCOMPARE(amountToText(std::optional<double>()), std::string());
    QCOMPARE(amountToText(std::optional<double>(2.5)), std::string("2.5"));
}

namespace {

// Doubles of one kind, each given to `check` with its negative.
using Amounts = std::function<void(std::mt19937_64 &, const std::function<void(double)> &)>;

double fromBits(std::uint64_t bits) {
    return std::bit_cast<double>(bits);
}

// The doubles from `ulps` below `amount` to as many above it.
void around(double amount, int ulps, const std::function<void(double)> &check) {
    // Positive doubles in order of size have consecutive bit patterns, so adding i to the bits
    // moves i doubles up or down, across powers of two as well.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(amount);
    // Steps below +0 are left out. The smallest subnormal has the bits 1, so from there i = -1
    // gives 0, while i = -2 would wrap round to a pattern with the sign bit set.
    for (int i = -ulps; i <= ulps; ++i)
        if (i >= 0 || bits >= static_cast<std::uint64_t>(-i))
            check(fromBits(bits + static_cast<std::uint64_t>(static_cast<std::int64_t>(i))));
}

} // namespace

// Each row carries a function that makes amounts and hands them to a check, so the test itself
// need not know how they are made. Most loops are shortened by dividing their counts by the work
// share.
void TestAmountText::putsTheTextAmountToTextGives_data() {
    QTest::addColumn<Amounts>("amounts");
    const int share = tovanic::test::kWorkShare;
    QTest::newRow("every binade, at random") << Amounts(
        [share](std::mt19937_64 &random, const std::function<void(double)> &check) {
            // Exponent fields 0 to 2046 cover the subnormals and every finite binade; 2047 would
            // be the infinities and NaN.
            for (std::uint64_t exponent = 0; exponent < 2047; ++exponent)
                for (int i = 0; i < 200 / share; ++i)
                    check(fromBits(exponent << 52 | (random() & ((std::uint64_t{1} << 52) - 1))));
        });
    // 10^p as the nearest double, for every p from the subnormals to the largest.
    QTest::newRow("near powers of ten") << Amounts(
        [share](std::mt19937_64 &, const std::function<void(double)> &check) {
            // The limits are the powers that a double can hold: 1e-324 would read as 0 and 1e309
            // as infinity.
            for (int p = -323; p <= 308; ++p)
                around(std::strtod(("1e" + std::to_string(p)).c_str(), nullptr), 64 / share, check);
        });
    // Where the text changes between plain decimals and the exponent, and
    // where 15 nines round up to the next power.
    QTest::newRow("near the exponent switch")
        << Amounts([share](std::mt19937_64 &, const std::function<void(double)> &check) {
               for (const double edge : {1e-5, 1e-4, 99999.99999999999, 999999999999999.0,
                                         999999999999999.5, 1e15, 1e16})
                   around(edge, 5000 / share, check);
           });
    QTest::newRow("subnormals") << Amounts(
        [share](std::mt19937_64 &random, const std::function<void(double)> &check) {
            // These two scans cover both ends of the subnormals: the first is cut off at 0, the
            // second crosses into the normal doubles.
            around(std::numeric_limits<double>::denorm_min(), 2000, check);
            around(std::numeric_limits<double>::min(), 2000, check);
            for (int i = 0; i < 200000 / share; ++i)
                check(fromBits(random() & ((std::uint64_t{1} << 52) - 1)));
        });
    // The amounts of a payroll and the window's arithmetic on them.
    QTest::newRow("amounts of money")
        << Amounts([share](std::mt19937_64 &random, const std::function<void(double)> &check) {
               std::uniform_real_distribution<double> money(0, 1e8);
               for (int i = 0; i < 200000 / share; ++i) {
                   const double pay = money(random);
                   const double cents = std::round(pay * 100) / 100;
                   check(pay);
                   check(cents);
                   check(cents / 12);
                   // A month's tax on a twelfth of the pay. The subtractions leave rounding noise
                   // in the last digits, and a small pay gives a negative amount.
                   check((cents / 12 - 3500) * 0.2 - 555);
               }
           });
    // Exact ties at the 16th digit, K + (2i + 1) / 2^(15 - p) with K of p + 1
    // digits, for every power p of the plain decimals from 0 on: the 15th
    // digit is rounded to even.
    QTest::newRow("ties at the 15th digit")
        << Amounts([share](std::mt19937_64 &random, const std::function<void(double)> &check) {
               for (int p = 0; p <= 14; ++p) {
                   // An odd number over 2^f has exactly f decimals, the last of them a 5. Behind p
                   // + 1 whole digits this makes p + 1 + 15 - p = 16 digits. For p = 14 the
                   // fraction is 1/2: 123456789012345.5 lies midway and goes to 123456789012346,
                   // the even one.
                   const int fraction = 15 - p;
                   const auto low = static_cast<std::uint64_t>(std::pow(10.0, p));
                   for (int i = 0; i < 20000 / share; ++i) {
                       // From 10^p to 10^(p + 1) - 1, so that there are exactly p + 1 digits: for
                       // p = 2, 100 plus 0 to 899.
                       const std::uint64_t whole = low + random() % (9 * low);
                       const std::uint64_t odd =
                           2 * (random() % (std::uint64_t{1} << (fraction - 1))) + 1;
                       check(static_cast<double>(whole) +
                             static_cast<double>(odd) /
                                 static_cast<double>(std::uint64_t{1} << fraction));
                   }
               }
           });
}

// The text written into a buffer is amountToText's, which rounds with
// to_chars at 15 digits: every binade, where the rounding is hardest, and
// the amounts the program writes most.
void TestAmountText::putsTheTextAmountToTextGives() {
    QFETCH(Amounts, amounts);
    std::mt19937_64 random(20110901);
    long checked = 0;
    QByteArray firstWrong;
    const auto check = [&](double amount) {
        for (const double signed_ : {amount, -amount}) {
            // The eight spare bytes behind the promised size, filled with '#' like the rest, show
            // a write past the limit.
            char text[tovanic::kMostAmountTextBytes + 8];
            std::memset(text, '#', sizeof text);
            char *const end = putAmountText(text, signed_);
            const std::string expected = amountToText(signed_);
            ++checked;
            // Holds when the text fits the promised size and every byte from its end on is still
            // '#', so not even a terminator may be written.
            const bool onlyItsText =
                end - text <= static_cast<std::ptrdiff_t>(tovanic::kMostAmountTextBytes) &&
                std::all_of(end, text + sizeof text, [](char c) { return c == '#'; });
            // Only the first failure is kept, for the message at the end. A QVERIFY in here would
            // return from the lambda alone, and the generator would run on.
            if (firstWrong.isEmpty() && (std::string(text, end) != expected || !onlyItsText))
                firstWrong = QByteArray::number(signed_, 'g', 17) + ": " +
                             QByteArray(text, static_cast<int>(end - text)) + " where " +
                             QByteArray::fromStdString(expected);
        }
    };
    amounts(random, check);
    QVERIFY2(firstWrong.isEmpty(), firstWrong.constData());
    // Keeps a row from passing because its loops ran too seldom, or not at all, after the division
    // by the work share.
    QVERIFY(checked > 1000);
}

// Decimal texts of every shape, compared with strtod under the C locale.
void TestAmountText::readsLikeTheCLibrary() {
    std::mt19937_64 random(20110901);
    const auto digits = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += static_cast<char>('0' + random() % 10);
        return text;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        if (random() % 3 == 0)
            text += random() % 2 ? "-" : "+";
        text += digits(random() % 25);
        if (random() % 2)
            text += "." + digits(random() % 25);
        // Exponents of up to three digits reach 999, so overflow to infinity and underflow to 0
        // are compared too.
        if (random() % 2)
            text += std::string(random() % 2 ? "e" : "E") + (random() % 2 ? "-" : "") +
                    digits(1 + random() % 3);
        std::string forC = text;
        // In a text without an exponent the second search gives npos, the largest size there is,
        // so a digit found anywhere counts as standing before it.
        if (forC.find_first_of("0123456789") == std::string::npos ||
            forC.find_first_of("0123456789") > forC.find_first_of("eE"))
            continue; // no digit before the exponent: both read 0, nothing to compare
        const double expected = std::strtod(forC.c_str(), nullptr);
        const double read = textToAmount(text);
        QVERIFY2(read == expected || sameDouble(read, expected), text.c_str());
    }
}

// Fifteen digits do not pin down every double, so the value read back may differ from the first in
// its last bits. What has to survive is its rounding to 15 digits.
void TestAmountText::roundTripsAtFifteenDigits() {
    std::mt19937_64 random(83500);
    std::uniform_real_distribution<double> money(-2e7, 2e7);
    for (int i = 0; i < 100000; ++i) {
        double value;
        // Even turns take raw bits, which reach amounts of all sizes; odd turns take amounts of
        // money. Infinities and NaN are passed over, since their text is no number.
        if (i % 2 == 0) {
            const std::uint64_t bits = random();
            std::memcpy(&value, &bits, sizeof value);
            if (!std::isfinite(value))
                continue;
        } else {
            value = money(random);
        }
        const std::string text = amountToText(value);
        const double back = textToAmount(text);
        // -0 is written as "0", and its sign would make the two printed forms differ, so a zero is
        // compared as a number.
        if (value == 0) {
            QCOMPARE(back, 0.0);
            continue;
        }
        QVERIFY2(fifteenDigits(back) == fifteenDigits(value), text.c_str());
        // The text itself is the C library's 15-digit rounding of the amount.
        QVERIFY2(fifteenDigits(std::strtod(text.c_str(), nullptr)) == fifteenDigits(value),
                 text.c_str());
    }
}

// Texts far longer than a fixed buffer would take must follow the same rules as short ones.
void TestAmountText::survivesHugeTexts() {
    const std::string millionDigits(1'000'000, '9');
    QCOMPARE(textToAmount(millionDigits), kInf);
    // The value is 1 - 10^-1000000, and the nearest double to that is 1.
    QCOMPARE(textToAmount("0." + millionDigits), 1.0);
    QCOMPARE(textToAmount(std::string(1'000'000, ' ') + "42"), 42.0);
    QCOMPARE(textToAmount("&H" + std::string(100000, 'F')), kInf);
    // The string carries its own length, so the zero bytes do reach the reader; they are no digits
    // and give 0.
    QCOMPARE(textToAmount(std::string(1'000'000, '\0')), 0.0);
}

// Runs without an application object. On Unix it is QCoreApplication that sets the C library's
// locale from the environment, so here strtod and snprintf keep the C locale and its decimal
// point.
QTEST_APPLESS_MAIN(TestAmountText)
#include "tst_amount_text.moc"
