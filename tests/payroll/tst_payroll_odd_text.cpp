// Text as spreadsheets and old editors leave it: UTF-16 without a byte-order
// mark, known by its zero bytes, and a Ctrl-Z at the end of the text, which
// is no character of the last row; and a character that the output's
// encoding cannot hold, told with its row, column and character.
#include "plan_program.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

// Runs the planner on odd input through runPlan and compares its messages, exit status and output
// with fixed expectations. Each test takes its cases from the _data function of the same name,
// which Qt Test calls first. One pair expects the plan that plain UTF-8 input would give; the
// other checks how far the output gets before a character it cannot encode.
class TestPayrollOddText : public QObject {
    Q_OBJECT

  private slots:
    void plannedAsPlainText_data();
    void plannedAsPlainText();
    void charactersTheOutputCannotHold_data();
    void charactersTheOutputCannotHold();
};

namespace {

// 张三 of the README: 100000 over 12 months.
constexpr char kPlanned[] =
    "待发薪金,剩余月份数,月薪,多一分月数,多一分月税,月税,一次性奖金,奖金税,总税,已扣税,"
    "全按月薪总税,节税\n"
    "100000,12,6833.33,4,228.33,228.33,18000.00,540.00,3279.96,0.00,4940.04,1660.08\n";
constexpr char kPayroll[] = "待发薪金,剩余月份数\n100000,12\n";

// Writes no byte-order mark, since QStringEncoder adds one only when the WriteBom flag is given.
QByteArray inUtf16(const char *text, QStringEncoder::Encoding encoding) {
    QStringEncoder encoder(encoding, QStringEncoder::Flag::Stateless);
    return encoder.encode(QString::fromUtf8(text));
}

} // namespace

void TestPayrollOddText::plannedAsPlainText_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("arguments");
    // UTF-8 output is asked for here so that these cases can be compared with the same kPlanned
    // bytes as the others.
    QTest::newRow("UTF-16LE without a mark")
        << inUtf16(kPayroll, QStringEncoder::Utf16LE) << QStringList{"--output-encoding=UTF-8"};
    QTest::newRow("UTF-16BE without a mark")
        << inUtf16(kPayroll, QStringEncoder::Utf16BE) << QStringList{"--output-encoding=UTF-8"};
    QTest::newRow("a Ctrl-Z after the last line") << QByteArray(kPayroll) + "\x1A" << QStringList();
    // Here the Ctrl-Z touches the month count, which must still be read as 12.
    QTest::newRow("a Ctrl-Z ending the last line")
        << QByteArray("待发薪金,剩余月份数\n100000,12\x1A") << QStringList();
}

void TestPayrollOddText::plannedAsPlainText() {
    QFETCH(QByteArray, input);
    QFETCH(QStringList, arguments);
    const PlanRun run = runPlan(QStringList{"-q"} + arguments, input);
    // Compared before the status, so that a failing run shows its message first.
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray(kPlanned));
}

// 𠮷 (U+20BB7, F0 A0 AE B7) is in GB18030 but not in GBK.
void TestPayrollOddText::charactersTheOutputCannotHold_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<int>("status");
    // Compared byte for byte, as the messages stay in UTF-8 even when the output is GBK.
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<QByteArray>("out"); // in UTF-8

    const QByteArray header = "姓名,待发薪金,剩余月份数";
    // The amounts add up: 12 x 6833.33 + 0.04 + 18000 = 100000, the tax is 12 x 228.33 + 540 =
    // 3279.96, and 4940.04 - 3279.96 = 1660.08 is saved.
    const QByteArray plan = "6833.33,4,228.33,228.33,18000.00,540.00,3279.96,0.00,4940.04,1660.08";
    const QByteArray planColumns = "月薪,多一分月数,多一分月税,月税,一次性奖金,奖金税,总税,已扣税,"
                                   "全按月薪总税,节税";
    const QByteArray input = header + "\n甲,100000,12\n\xF0\xA0\xAE\xB7野家,100000,12\n";
    // The header and row 2 are still written; nothing of row 3 is, not even the cells that GBK
    // could hold.
    QTest::newRow("a cell of row 3, in GBK")
        << input << "GBK" << 65
        << QByteArray("<stdin>:3: 姓名: \"\xF0\xA0\xAE\xB7\" of \"\xF0\xA0\xAE\xB7野家\" cannot be "
                      "written in GBK (UTF-8 and GB18030 hold every character)\n")
        << header + "," + planColumns + "\n甲,100000,12," + plan + "\n";
    QTest::newRow("the same in GB18030") << input << "GB18030" << 0 << QByteArray()
                                         << header + "," + planColumns + "\n甲,100000,12," + plan +
                                                "\n\xF0\xA0\xAE\xB7野家,100000,12," + plan + "\n";
    // A header that cannot be written leaves the output empty, although the row below it would
    // fit.
    QTest::newRow("a name of the header")
        << QByteArray("姓名\xF0\xA0\xAE\xB7,待发薪金,剩余月份数\n甲,100000,12\n") << "GBK" << 65
        << QByteArray("<stdin>:1: the name \"姓名\xF0\xA0\xAE\xB7\": \"\xF0\xA0\xAE\xB7\" cannot "
                      "be written in GBK (UTF-8 and GB18030 hold every character)\n")
        << QByteArray();
}

void TestPayrollOddText::charactersTheOutputCannotHold() {
    QFETCH(QByteArray, input);
    QFETCH(QString, encoding);
    QFETCH(int, status);
    QFETCH(QByteArray, err);
    QFETCH(QByteArray, out);
    const PlanRun run = runPlan({"-q", "--output-encoding", encoding}, input);
    QCOMPARE(run.err, err);
    QCOMPARE(run.status, status);
    // GBK output is decoded strictly as GBK, so a four-byte GB18030 sequence in it would not pass
    // unnoticed.
    QStringDecoder decoder(encoding == "GBK" ? "GBK" : "GB18030");
    QCOMPARE(QString(decoder.decode(run.out)), QString::fromUtf8(out));
}

QTEST_APPLESS_MAIN(TestPayrollOddText)
#include "tst_payroll_odd_text.moc"
