// The .xls reader turns a sheet of an Excel 97-2003 workbook into records of
// typed cells by the rules of the .xlsx reader. The workbooks are the ones
// that fixtures/make_xls.sh made with LibreOffice: what they hold is said
// there.
#include "payroll/input/xls/date_texts.h"
#include "payroll/input/xls_reader.h"
#include "payroll/text/errors.h"
#include "support/source_records.h"
#include "support/zip_parts.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <optional>
#include <unistd.h>

using namespace tovanic::payroll;

class TestXlsReader : public QObject {
    Q_OBJECT

  private slots:
    void sheetsInAnyBatches_data();
    void sheetsInAnyBatches();
    void rowsWhileTheHeaderIsLookedFor_data();
    void rowsWhileTheHeaderIsLookedFor();
    void aPipeIsReadAsTheFile();
    void datesOfTheSystemOf1904();
    void dateTextsAsSerialDays_data();
    void dateTextsAsSerialDays();
    void workbooksThatCannotBeRead_data();
    void workbooksThatCannotBeRead();
    void aFileAboveTheLimitIsRefused();
    void aWorkbookLibfreexlFailsOnIsTold();

  private:
    QTemporaryDir directory_;
};

namespace {

QByteArray fixture(const char *name) {
    QFile file(QStringLiteral(TOVANIC_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", name);
    return file.readAll();
}

// The bytes in a file of their own, open for reading.
int openedFile(const QTemporaryDir &directory, const QByteArray &bytes) {
    static int count = 0;
    const QString path = directory.filePath(QString::number(++count) + ".xls");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
}

// The bytes with `from` replaced by `to` where it first stands.
QByteArray patched(QByteArray bytes, const QByteArray &from, const QByteArray &to) {
    const qsizetype at = bytes.indexOf(from);
    if (at < 0)
        qFatal("nothing to patch");
    return bytes.replace(at, from.size(), to);
}

QByteArray utf16(const char *ascii) {
    QByteArray units;
    for (const char *c = ascii; *c; ++c)
        units += *c, units += '\0';
    return units;
}

// All the records of the workbook in `fd`, or the message it is refused with.
QByteArray recordsOrError(int fd, const QByteArray &sheet, std::size_t batch = 100) {
    try {
        XlsReader reader(fd, "in.xls", std::string_view(sheet.constData(), sheet.size()));
        return readAllRecords(reader, batch, false);
    } catch (const DataError &error) {
        return QByteArray::fromStdString(error.message);
    }
}

// Sheet1 of pay.xls: the dates as libfreexl tells them, in built-in format 14;
// 李四's pay the value of its formula; the row of formatted empty cells.
const QByteArray kPayroll = "1 [tttttt] 工号,姓名,入职日期,待发薪金,剩余月份数,已发一次性奖金总和\n"
                            "2 [ttdnnn] 00012,张三,42064 [#14],100000,12,0\n"
                            "3 [ttdnnn] 002,\"李四, 财务部\",44027 [#14],200000,12,60000\n"
                            "4 [ttdnn.] 003,王五,45322 [#14],5000.17,1,\n"
                            "5 [......] ,,,,,\n";

} // namespace

void TestXlsReader::sheetsInAnyBatches_data() {
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<int>("batch");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QByteArray>("records");

    QTest::newRow("the first, one record a batch") << QByteArray() << 1 << false << kPayroll;
    QTest::newRow("the first, two a batch, into the records before")
        << QByteArray() << 2 << true << kPayroll;
    QTest::newRow("the first by name, all in one batch")
        << QByteArray("Sheet1") << 100 << false << kPayroll;
    // 乙's pay is =1/0.
    QTest::newRow("工资 by name") << QByteArray("工资") << 2 << false
                                  << QByteArray("1 [ttt] 姓名,待发薪金,剩余月份数\n"
                                                "2 [tnn] 甲,5000,1\n"
                                                "3 [t.n] 乙,,12\n"
                                                "  1: the cell holds the error #DIV/0!\n");
}

void TestXlsReader::sheetsInAnyBatches() {
    QFETCH(QByteArray, sheet);
    QFETCH(int, batch);
    QFETCH(bool, keep);
    QFETCH(QByteArray, records);
    const int fd = openedFile(directory_, fixture("pay.xls"));
    QVERIFY(fd >= 0);
    XlsReader reader(fd, "pay.xls", std::string_view(sheet.constData(), sheet.size()));
    QCOMPARE(QByteArray::fromStdString(reader.sheetName()), sheet.isEmpty() ? "Sheet1" : sheet);
    QCOMPARE(QByteArray::fromStdString(reader.place(3, 1)),
             sheet.isEmpty() ? QByteArray("Sheet1!B3") : sheet + "!B3");
    QCOMPARE(readAllRecords(reader, static_cast<std::size_t>(batch), keep), records);
    ::close(fd);
}

void TestXlsReader::rowsWhileTheHeaderIsLookedFor_data() {
    QTest::addColumn<int>("width"); // of the header found after the first row; 0: none found
    QTest::addColumn<QByteArray>("records");
    QTest::newRow("none found: the rows as they hold")
        << 0
        << QByteArray("1 [tttttt] 工号,姓名,入职日期,待发薪金,剩余月份数,已发一次性奖金总和\n"
                      "2 [ttdnnn] 00012,张三,42064 [#14],100000,12,0\n"
                      "3 [ttdnnn] 002,\"李四, 财务部\",44027 [#14],200000,12,60000\n"
                      "4 [ttdnn] 003,王五,45322 [#14],5000.17,1\n"
                      "5 [] \n");
    QTest::newRow("one of 7 found: those after padded")
        << 7
        << QByteArray("1 [tttttt] 工号,姓名,入职日期,待发薪金,剩余月份数,已发一次性奖金总和\n"
                      "2 [ttdnnn.] 00012,张三,42064 [#14],100000,12,0,\n"
                      "3 [ttdnnn.] 002,\"李四, 财务部\",44027 [#14],200000,12,60000,\n"
                      "4 [ttdnn..] 003,王五,45322 [#14],5000.17,1,,\n"
                      "5 [.......] ,,,,,,\n");
}

// The header is looked for among rows read one at a time.
void TestXlsReader::rowsWhileTheHeaderIsLookedFor() {
    QFETCH(int, width);
    QFETCH(QByteArray, records);
    const int fd = openedFile(directory_, fixture("pay.xls"));
    XlsReader reader(fd, "pay.xls");
    reader.beginHeaderSearch();
    SourceRows first;
    QVERIFY(reader.read(first, 1, std::size_t{1} << 20));
    if (width > 0)
        reader.headerFound(first.line(0), static_cast<std::size_t>(width));
    QCOMPARE(describedRecords(first) + readAllRecords(reader, 1, false), records);
    ::close(fd);
}

// libfreexl opens a file by its name: the bytes of a pipe are copied first.
void TestXlsReader::aPipeIsReadAsTheFile() {
    const QByteArray bytes = fixture("pay.xls");
    QVERIFY(bytes.size() < 65536); // what a pipe holds without a reader
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    QCOMPARE(::write(ends[1], bytes.constData(), static_cast<std::size_t>(bytes.size())),
             static_cast<ssize_t>(bytes.size()));
    ::close(ends[1]);
    QCOMPARE(recordsOrError(ends[0], {}), kPayroll);
    ::close(ends[0]);
}

// dates1904.xls counts its days from 1904-01-01: its dates are the same
// serial days of the 1900 system all the same, 2015-03-01 as libfreexl tells
// it, and the formula =B2+90, 2015-05-30, as the workbook holds it in its own
// format (its 1904 serial 40692, and 1462 days from 1900-01-00 to 1904-01-01).
void TestXlsReader::datesOfTheSystemOf1904() {
    const int fd = openedFile(directory_, fixture("dates1904.xls"));
    QCOMPARE(recordsOrError(fd, {}),
             QByteArray("1 [ttttt] 姓名,入职日期,转正日期,待发薪金,剩余月份数\n"
                        "2 [tddnn] 张三,42064 [#14],42154 [yyyy\\-mm\\-dd],5000,1\n"));
    ::close(fd);
}

void TestXlsReader::dateTextsAsSerialDays_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("system1904");
    QTest::addColumn<double>("serial"); // -1: none

    // 1900-01-01 is day 1; spreadsheets, and libfreexl, have a 1900-02-29.
    QTest::newRow("the first day") << QByteArray("1900-01-01") << false << 1.0;
    QTest::newRow("the last of February 1900") << QByteArray("1900-02-28") << false << 59.0;
    QTest::newRow("1900-02-29, which was not") << QByteArray("1900-02-29") << false << 60.0;
    QTest::newRow("the first of March 1900") << QByteArray("1900-03-01") << false << 61.0;
    // 115 years of 365 days and 28 leap days from 1900-03-01, then 59 days.
    QTest::newRow("2015-03-01") << QByteArray("2015-03-01") << false << 42064.0;
    QTest::newRow("2015-03-01 of the 1904 system") << QByteArray("2015-03-01") << true << 42064.0;
    QTest::newRow("1904-01-02 of the 1904 system, its day 1")
        << QByteArray("1904-01-02") << true << 1463.0;
    QTest::newRow("a date and a time")
        << QByteArray("2015-03-01 09:30:00") << false << 42064 + 34200 / 86400.0;
    QTest::newRow("midnight rounded up") << QByteArray("2015-03-01 24:00:00") << false << 42065.0;
    QTest::newRow("a time") << QByteArray("09:30:00") << false << 34200 / 86400.0;
    QTest::newRow("a day February lacks") << QByteArray("2015-02-29") << false << -1.0;
    QTest::newRow("before the system's first year") << QByteArray("1903-12-31") << true << -1.0;
    QTest::newRow("slashes") << QByteArray("2015/03/01") << false << -1.0;
    QTest::newRow("61 minutes") << QByteArray("09:61:00") << false << -1.0;
    QTest::newRow("a time cut short") << QByteArray("2015-03-01 09:30") << false << -1.0;
}

void TestXlsReader::dateTextsAsSerialDays() {
    QFETCH(QByteArray, text);
    QFETCH(bool, system1904);
    QFETCH(double, serial);
    const std::optional<double> read =
        xls::serialOfDateText(std::string_view(text.constData(), text.size()), system1904);
    QCOMPARE(read.value_or(-1), serial);
}

void TestXlsReader::workbooksThatCannotBeRead_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QByteArray>("message");

    const QByteArray pay = fixture("pay.xls");
    QTest::newRow("no sheet of that name")
        << pay << QByteArray("三月")
        << QByteArray("in.xls: no sheet named \"三月\" (the sheets: \"Sheet1\", \"工资\")");
    QTest::newRow("a password")
        << fixture("pay-password.xls") << QByteArray()
        << QByteArray("in.xls: an encrypted workbook, which cannot be read (save it without a "
                      "password)");
    // The header alone: not one of the sectors it counts is there.
    QTest::newRow("cut after its header")
        << pay.left(512) << QByteArray()
        << QByteArray("in.xls: a damaged workbook, which cannot be read (more sectors of its "
                      "table than the file has)");
    QTest::newRow("a compound file without a workbook")
        << patched(pay, utf16("Workbook"), utf16("Document")) << QByteArray()
        << QByteArray("in.xls: not a workbook (a compound file without one)");
    // A BOF record of BIFF 5, version 0x0500, in place of 0x0600.
    QTest::newRow("Excel 95")
        << patched(pay, QByteArray("\x09\x08\x10\x00\x00\x06", 6),
                   QByteArray("\x09\x08\x10\x00\x00\x05", 6))
        << QByteArray()
        << QByteArray("in.xls: a workbook of Excel 5.0/95 or older, which is not read");
    // The BOF record that starts the globals made a record of type 0x0808.
    QTest::newRow("no BOF first")
        << patched(pay, QByteArray("\x09\x08\x10\x00\x00\x06", 6),
                   QByteArray("\x08\x08\x10\x00\x00\x06", 6))
        << QByteArray()
        << QByteArray("in.xls: a damaged workbook, which cannot be read (its records do not "
                      "start as a workbook's)");
    QTest::newRow("a CSV text") << QByteArray("姓名,待发薪金\n甲,100\n") << QByteArray()
                                << QByteArray("in.xls: not an Excel 97–2003 workbook (a CSV text "
                                              "is read from a FILE whose name does not end in "
                                              ".xls)");
    QTest::newRow("an .xlsx") << zipOf(workbookParts({{"Sheet1", "<worksheet/>"}})) << QByteArray()
                              << QByteArray("in.xls: a zip archive, as an .xlsx workbook is: name "
                                            "it with the ending .xlsx");
    QTest::newRow("an .ods") << fixture("pay.ods") << QByteArray()
                             << QByteArray("in.xls: an OpenDocument spreadsheet (.ods), which "
                                           "cannot be read: save it as .xlsx or CSV");
    QTest::newRow("nothing") << QByteArray() << QByteArray()
                             << QByteArray("in.xls: not an Excel 97–2003 workbook (a CSV text is "
                                           "read from a FILE whose name does not end in .xls)");
}

void TestXlsReader::workbooksThatCannotBeRead() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, sheet);
    QFETCH(QByteArray, message);
    const int fd = openedFile(directory_, bytes);
    QCOMPARE(recordsOrError(fd, sheet), message);
    ::close(fd);
}

// Refused by its size, before a byte is read: a file of holes will do.
void TestXlsReader::aFileAboveTheLimitIsRefused() {
    const QString path = directory_.filePath("large.xls");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::ftruncate(fd, static_cast<off_t>(kMostXlsBytes) + 1), 0);
    QCOMPARE(recordsOrError(fd, {}),
             QByteArray("in.xls: larger than 256 MiB, the most of an .xls that is read (save it "
                        "as .xlsx or CSV)"));
    ::close(fd);
}

// libfreexl reads in a process of its own, whose end is told, whatever the
// signal that ended it.
void TestXlsReader::aWorkbookLibfreexlFailsOnIsTold() {
    const int fd = openedFile(directory_, fixture("freexl-crash.xls"));
    const QByteArray message = recordsOrError(fd, {});
    QVERIFY2(message.startsWith("in.xls: damaged, which libfreexl failed on ("),
             message.constData());
    ::close(fd);
}

QTEST_APPLESS_MAIN(TestXlsReader)
#include "tst_xls_reader.moc"
