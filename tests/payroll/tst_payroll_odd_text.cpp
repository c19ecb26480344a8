// Text as spreadsheets and old editors leave it: UTF-16 without a byte-order
// mark, known by its zero bytes, and a Ctrl-Z at the end of the text, which
// is no character of the last row.
#include "plan_program.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

class TestPayrollOddText : public QObject {
    Q_OBJECT

  private slots:
    void plannedAsPlainText_data();
    void plannedAsPlainText();
};

namespace {

// 张三 of the README: 100000 over 12 months.
constexpr char kPlanned[] =
    "待发薪金,剩余月份数,月薪,多一分月数,多一分月税,月税,一次性奖金,奖金税,总税,已扣税,"
    "全按月薪总税,节税\n"
    "100000,12,6833.33,4,228.33,228.33,18000.00,540.00,3279.96,0.00,4940.04,1660.08\n";
constexpr char kPayroll[] = "待发薪金,剩余月份数\n100000,12\n";

QByteArray inUtf16(const char *text, QStringEncoder::Encoding encoding) {
    QStringEncoder encoder(encoding, QStringEncoder::Flag::Stateless);
    return encoder.encode(QString::fromUtf8(text));
}

} // namespace

void TestPayrollOddText::plannedAsPlainText_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("UTF-16LE without a mark")
        << inUtf16(kPayroll, QStringEncoder::Utf16LE) << QStringList{"--output-encoding=UTF-8"};
    QTest::newRow("UTF-16BE without a mark")
        << inUtf16(kPayroll, QStringEncoder::Utf16BE) << QStringList{"--output-encoding=UTF-8"};
    QTest::newRow("a Ctrl-Z after the last line") << QByteArray(kPayroll) + "\x1A" << QStringList();
    QTest::newRow("a Ctrl-Z ending the last line")
        << QByteArray("待发薪金,剩余月份数\n100000,12\x1A") << QStringList();
}

void TestPayrollOddText::plannedAsPlainText() {
    QFETCH(QByteArray, input);
    QFETCH(QStringList, arguments);
    const PlanRun run = runPlan(QStringList{"-q"} + arguments, input);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray(kPlanned));
}

QTEST_APPLESS_MAIN(TestPayrollOddText)
#include "tst_payroll_odd_text.moc"
