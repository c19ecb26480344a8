// tovanic-plan on workbooks: a payroll kept in a workbook plans as the same
// payroll in CSV does, in and out, and a bad cell is told by its reference.
#include "plan_program.h"
#include "support/zip_parts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <xlsxwriter.h>
#include <zip.h>

#include <sys/stat.h>

class TestPayrollWorkbooks : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void aWorkbookPlansAsItsCsv_data();
    void aWorkbookPlansAsItsCsv();
    void aWorkbookThroughAPipeIsRead();
    void aWorkbookOutIsTheSameFromEitherInput();
    void aWorkbookOutReadsBackWithItsKinds();
    void hireDatesStayDates_data();
    void hireDatesStayDates();
    void aStaffListAsItsSheetShowsIt();
    void amountsOfMoreDecimalsAreRefused();
    void badCellsAreToldByReference();
    void aTitleAboveTheHeader();
    void aWorkbookWrittenReadsBackWhole();
    void aTitleIsCarriedToAWorkbook();
    void sheetsAreChosenByName_data();
    void sheetsAreChosenByName();
    void theSheetPlannedIsNamed_data();
    void theSheetPlannedIsNamed();
    void badRowsLeaveNoWorkbook();
    void aWorkbookUnderAnotherNameIsTold_data();
    void aWorkbookUnderAnotherNameIsTold();
    void optionsOfTextAreRefused_data();
    void optionsOfTextAreRefused();

  private:
    QString path(const QString &name) const { return directory_.filePath(name); }
    QTemporaryDir directory_;
};

namespace {

// The payroll of the README, with a staff number that a spreadsheet keeps as
// text; the plans were worked by hand.
const QByteArray kPayrollCsv = "工号,姓名,待发薪金,剩余月份数,已发一次性奖金总和\n"
                               "00012,张三,100000,12,0\n"
                               "002,\"李四, 财务部\",200000,12,60000\n"
                               "003,王五,5000.17,1,\n";
const QByteArray kPlanHeader = "工号,姓名,待发薪金,剩余月份数,已发一次性奖金总和,"
                               "月薪,多一分月数,多一分月税,月税,一次性奖金,奖金税,总税,已扣税,"
                               "全按月薪总税,节税\n";
const QByteArray kPlans[] = {
    "6833.33,4,228.33,228.33,18000.00,540.00,3279.96,0.00,4940.04,1660.08",
    "12666.69,0,1286.67,1286.67,47999.72,9599.94,25039.98,11445.00,27440.04,2400.06",
    "5000.04,0,45.00,45.00,0.13,0.00,45.00,0.00,45.02,0.02",
};
const QByteArray kPlannedCsv = kPlanHeader + "00012,张三,100000,12,0," + kPlans[0] + "\n" +
                               "002,\"李四, 财务部\",200000,12,60000," + kPlans[1] + "\n" +
                               "003,王五,5000.17,1,," + kPlans[2] + "\n";

// The payroll as a spreadsheet program writes it: the staff numbers as text,
// 李四's pay a formula with its value, 王五's bonuses paid left blank, and a
// row below the data whose cells are formatted but empty.
bool writePayrollWorkbook(const QString &path) {
    lxw_workbook *workbook = workbook_new(QFile::encodeName(path).constData());
    if (!workbook)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "工资");
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);
    const char *header[] = {"工号", "姓名", "待发薪金", "剩余月份数", "已发一次性奖金总和"};
    for (lxw_col_t column = 0; column < 5; ++column)
        worksheet_write_string(sheet, 0, column, header[column], bold);
    worksheet_write_string(sheet, 1, 0, "00012", nullptr);
    worksheet_write_string(sheet, 1, 1, "张三", nullptr);
    worksheet_write_number(sheet, 1, 2, 100000, nullptr);
    worksheet_write_number(sheet, 1, 3, 12, nullptr);
    worksheet_write_number(sheet, 1, 4, 0, nullptr);
    worksheet_write_string(sheet, 2, 0, "002", nullptr);
    worksheet_write_string(sheet, 2, 1, "李四, 财务部", nullptr);
    worksheet_write_formula_num(sheet, 2, 2, "=C2*2", nullptr, 200000);
    worksheet_write_number(sheet, 2, 3, 12, nullptr);
    worksheet_write_number(sheet, 2, 4, 60000, nullptr);
    worksheet_write_string(sheet, 3, 0, "003", nullptr);
    worksheet_write_string(sheet, 3, 1, "王五", nullptr);
    worksheet_write_number(sheet, 3, 2, 5000.17, nullptr);
    worksheet_write_number(sheet, 3, 3, 1, nullptr);
    for (lxw_col_t column = 0; column < 5; ++column)
        worksheet_write_blank(sheet, 4, column, bold);
    return workbook_close(workbook) == LXW_NO_ERROR;
}

// The bytes of one part of a zip archive; empty when it has none.
QByteArray zipPart(const QString &path, const char *name) {
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray bytes;
    zip_stat_t stat;
    if (zip_stat(archive, name, 0, &stat) == 0) {
        if (zip_file_t *file = zip_fopen(archive, name, 0)) {
            bytes.resize(static_cast<qsizetype>(stat.size));
            if (zip_fread(file, bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
                bytes.clear();
            zip_fclose(file);
        }
    }
    zip_discard(archive);
    return bytes;
}

// How a written workbook shows the number in `cell` of its sheet: "#ID" for
// a built-in format, the code of its own one, "General"; empty when the
// cell is not a number.
QString numberFormatOf(const QString &path, const QString &cell) {
    const QString sheet = QString::fromUtf8(zipPart(path, "xl/worksheets/sheet1.xml"));
    const QString styles = QString::fromUtf8(zipPart(path, "xl/styles.xml"));
    const QRegularExpressionMatch number =
        QRegularExpression("<c r=\"" + cell + "\"(?: s=\"(\\d+)\")?><v>").match(sheet);
    if (!number.hasMatch())
        return {};
    const qsizetype formats = styles.indexOf("<cellXfs");
    QStringList ids;
    for (const QRegularExpressionMatch &xf :
         QRegularExpression("<xf numFmtId=\"(\\d+)\"")
             .globalMatch(styles.mid(formats, styles.indexOf("</cellXfs>") - formats)))
        ids << xf.captured(1);
    const QString id = ids.value(number.captured(1).toInt());
    const QRegularExpressionMatch code =
        QRegularExpression("<numFmt numFmtId=\"" + id + "\" formatCode=\"([^\"]*)\"").match(styles);
    return code.hasMatch() ? code.captured(1) : id == "0" ? "General" : "#" + id;
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

const char kSheetStart[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                           "2006/main\"><sheetData>";
const char kSheetEnd[] = "</sheetData></worksheet>";

} // namespace

void TestPayrollWorkbooks::initTestCase() {
    QVERIFY(directory_.isValid());
    QVERIFY(writePayrollWorkbook(path("pay.xlsx")));
    writeFile(path("pay.csv"), kPayrollCsv);
    // The same payroll as a spreadsheet keeps it: texts shared, a rich text
    // in runs, 李四's pay a formula with its value, 5000.17 stored with the
    // seventeen digits that give back its double exactly, the cells of the
    // bonuses paid and of rows below the data missing.
    const QByteArray shared =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"11\" "
        "uniqueCount=\"11\"><si><t>工号</t></si><si><t>姓名</t></si><si><t>待发薪金</t></si>"
        "<si><t>剩余月份数</t></si><si><r><t>已发一次性</t></r><r><rPr><b/></rPr>"
        "<t>奖金总和</t></r></si><si><t>00012</t></si><si><t>张三</t><rPh sb=\"0\" eb=\"2\">"
        "<t>zhang san</t></rPh></si><si><t>002</t></si><si><t xml:space=\"preserve\">李四, "
        "财务部</t></si><si><t>003</t></si><si><t>王五</t></si></sst>";
    const QByteArray sheet =
        QByteArray(kSheetStart) +
        "<row r=\"1\" spans=\"1:5\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\">"
        "<v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c>"
        "<c r=\"E1\" t=\"s\"><v>4</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>5</v></c><c r=\"B2\" t=\"s\"><v>6</v></c>"
        "<c r=\"C2\"><v>100000</v></c><c r=\"D2\"><v>12</v></c><c r=\"E2\"><v>0</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>7</v></c><c r=\"B3\" t=\"s\"><v>8</v></c>"
        "<c r=\"C3\"><f>C2*2</f><v>200000</v></c><c r=\"D3\"><v>12</v></c><c r=\"E3\">"
        "<v>60000</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>9</v></c><c r=\"B4\" t=\"s\"><v>10</v></c>"
        "<c r=\"C4\" s=\"1\"><v>5000.1700000000001</v></c><c r=\"D4\"><v>1</v></c>"
        "<c r=\"E4\" s=\"1\"/></row>" +
        kSheetEnd;
    writeFile(path("stored.xlsx"), zipOf(workbookParts({{"Sheet1", sheet}}, shared)));
}

void TestPayrollWorkbooks::aWorkbookPlansAsItsCsv_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("summary");
    const QByteArray sums = "; sum of 总税 28364.94, sum of 节税 4060.16";
    const QByteArray planned = "tovanic-plan: 3 rows planned";
    QTest::newRow("the CSV") << "pay.csv" << planned + sums + "\n";
    QTest::newRow("written by a library")
        << "pay.xlsx" << planned + " from sheet 工资" + sums + "; 1 empty row skipped\n";
    QTest::newRow("as a spreadsheet stores it")
        << "stored.xlsx" << planned + " from sheet Sheet1" + sums + "\n";
}

void TestPayrollWorkbooks::aWorkbookPlansAsItsCsv() {
    QFETCH(QString, input);
    QFETCH(QByteArray, summary);
    const PlanRun run = runPlan({path(input)});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, kPlannedCsv);
    QCOMPARE(run.err, summary);
}

// A FIFO cannot be read from its end, as a zip archive is: its bytes are
// copied to a file first.
void TestPayrollWorkbooks::aWorkbookThroughAPipeIsRead() {
    const QString fifo = path("piped.xlsx");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The writing end is a process of its own (a thread started after a fork
    // troubles ThreadSanitizer); it opens once the program opens its end.
    QProcess writer;
    writer.start("/bin/sh", {"-c", "exec cat \"$1\" > \"$2\"", "sh", path("pay.xlsx"), fifo});
    QVERIFY(writer.waitForStarted(10000));
    const PlanRun run = runPlan({"-q", fifo});
    if (!writer.waitForFinished(10000)) {
        writer.kill();
        writer.waitForFinished(5000);
    }
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, kPlannedCsv);
}

// The same cells of the same kinds, whichever form the payroll came in.
void TestPayrollWorkbooks::aWorkbookOutIsTheSameFromEitherInput() {
    const QString fromCsv = path("from-csv.xlsx"), fromWorkbook = path("from-workbook.xlsx");
    QCOMPARE(runPlan({"-q", "-o", fromCsv, path("pay.csv")}).status, 0);
    QCOMPARE(runPlan({"-q", "-o", fromWorkbook, path("pay.xlsx")}).status, 0);
    const QByteArray sheet = zipPart(fromCsv, "xl/worksheets/sheet1.xml");
    QVERIFY(sheet.contains("<sheetData>"));
    QCOMPARE(zipPart(fromWorkbook, "xl/worksheets/sheet1.xml"), sheet);
}

// Read back, the workbook written gives the staff numbers as the texts they
// were and the amounts as numbers (the shortest decimals of their values).
// Planned again, it is refused, for its plan's columns would come twice;
// with --replace-plan the earlier plan gives way to the new one, the same.
void TestPayrollWorkbooks::aWorkbookOutReadsBackWithItsKinds() {
    const QString planned = path("planned.xlsx");
    QCOMPARE(runPlan({"-q", "-o", planned, path("pay.xlsx")}).status, 0);
    const PlanRun again = runPlan({"-q", planned});
    QCOMPARE(again.status, 65);
    QCOMPARE(again.err,
             planned.toUtf8() +
                 ":工资!F1: the input has columns of the plan already (月薪, 多一分月数, "
                 "多一分月税, 月税, 一次性奖金, 奖金税, 总税, 已扣税, 全按月薪总税, 节税): an "
                 "earlier plan? --replace-plan plans anew in their place\n");
    QVERIFY(again.out.isEmpty());

    const PlanRun replaced = runPlan({"--replace-plan", planned});
    QCOMPARE(replaced.status, 0);
    const QByteArray carried[] = {
        "00012,张三,100000,12,0",
        "002,\"李四, 财务部\",200000,12,60000",
        "003,王五,5000.17,1,",
    };
    QByteArray expected = kPlanHeader;
    for (int row = 0; row < 3; ++row)
        expected += carried[row] + "," + kPlans[row] + "\n";
    QCOMPARE(replaced.out, expected);
    QVERIFY(replaced.err.endsWith("; 10 columns of an earlier plan replaced\n"));
}

void TestPayrollWorkbooks::hireDatesStayDates_data() {
    QTest::addColumn<QByteArray>("format"); // a built-in id, or a code of the workbook's own
    QTest::addColumn<QString>("shown");     // as numberFormatOf tells it
    QTest::newRow("built-in 14, the short date") << QByteArray("14") << "#14";
    QTest::newRow("yyyy-mm-dd") << QByteArray("yyyy-mm-dd") << "yyyy-mm-dd";
}

// A staff list with a hire date, shown as 2015-03-01 in the format of the
// row: planned to a workbook, the date is there in the same format; planned
// to CSV it is 2015-03-01 whatever its format (its serial day is 42064: from
// 1899-12-30, 115 years of 365 days and 28 leap days to 2015-01-01, then 31 +
// 28 days).
void TestPayrollWorkbooks::hireDatesStayDates() {
    QFETCH(QByteArray, format);
    QFETCH(QString, shown);
    const QString in = path("hired-" + QString::fromUtf8(format).replace('-', '_') + ".xlsx");
    lxw_workbook *workbook = workbook_new(QFile::encodeName(in).constData());
    QVERIFY(workbook);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "员工");
    lxw_format *date = workbook_add_format(workbook);
    bool builtIn = false;
    const int id = format.toInt(&builtIn);
    if (builtIn)
        format_set_num_format_index(date, static_cast<uint8_t>(id));
    else
        format_set_num_format(date, format.constData());
    const char *header[] = {"姓名", "入职日期", "待发薪金", "剩余月份数"};
    for (lxw_col_t column = 0; column < 4; ++column)
        worksheet_write_string(sheet, 0, column, header[column], nullptr);
    worksheet_write_string(sheet, 1, 0, "张三", nullptr);
    lxw_datetime hired = {2015, 3, 1, 0, 0, 0};
    worksheet_write_datetime(sheet, 1, 1, &hired, date);
    worksheet_write_number(sheet, 1, 2, 5000, nullptr);
    worksheet_write_number(sheet, 1, 3, 1, nullptr);
    QCOMPARE(workbook_close(workbook), LXW_NO_ERROR);
    QCOMPARE(numberFormatOf(in, "B2"), shown);

    // 5000 in one month: 45 of tax (1500 over the allowance of 3500, at 3 %).
    const PlanRun csv = runPlan({"-q", in});
    QCOMPARE(csv.status, 0);
    QCOMPARE(csv.out, QByteArray("姓名,入职日期,待发薪金,剩余月份数,月薪,多一分月数,多一分月税,"
                                 "月税,一次性奖金,奖金税,总税,已扣税,全按月薪总税,节税\n"
                                 "张三,2015-03-01,5000,1,5000.00,0,45.00,45.00,0.00,0.00,45.00,"
                                 "0.00,45.00,0.00\n"));
    const QString out = path("planned-" + QFileInfo(in).fileName());
    QCOMPARE(runPlan({"-q", "-o", out, in}).status, 0);
    QCOMPARE(numberFormatOf(out, "B2"), shown);
    QCOMPARE(numberFormatOf(out, "C2"), QString("General"));
}

namespace {

// Cell formats 1 to 4: staff numbers of five digits, the short date, a
// percentage of two decimals, and an amount with thousands.
const QByteArray kStaffStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"00000\"/></numFmts>"
    "<cellXfs count=\"5\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"14\" applyNumberFormat=\"1\"/><xf numFmtId=\"10\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"4\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";

QByteArray inlineText(const char *cell, const QByteArray &text) {
    return "<c r=\"" + QByteArray(cell) + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A number as a spreadsheet stores it, in cell format `style` (0: General).
QByteArray storedNumber(const char *cell, const char *value, int style = 0) {
    return "<c r=\"" + QByteArray(cell) + "\"" +
           (style ? " s=\"" + QByteArray::number(style) + "\"" : QByteArray()) + "><v>" + value +
           "</v></c>";
}

} // namespace

// A staff list as clerks keep it: staff numbers that are numbers shown with
// five digits, a hire date, a rate in percent, 张三's pay computed in the
// sheet (8333.33 * 12, stored as pandas stores it) and 李四's shown with
// thousands. CSV shows each as the sheet does (the pay as the shortest
// decimal of its General format, the amount without its separator); a
// workbook keeps the formats. The pay is planned as the 99999.96 the sheet
// shows: 18000 of bonus (taxed 3 %, 540) and 12 months of 6833.33 (taxed
// 3333.33 at 10 % less 105, 228.33), 3279.96 in all, against 12 months of
// 8333.33 (4833.33 at 20 % less 555, 411.67), 4940.04. 李四's 5000 in one
// month is taxed 45.
void TestPayrollWorkbooks::aStaffListAsItsSheetShowsIt() {
    const QByteArray sheet =
        QByteArray(kSheetStart) + "<row r=\"1\">" + inlineText("A1", "工号") +
        inlineText("B1", "姓名") + inlineText("C1", "入职日期") + inlineText("D1", "费率") +
        inlineText("E1", "待发薪金") + inlineText("F1", "剩余月份数") + "</row><row r=\"2\">" +
        storedNumber("A2", "12", 1) + inlineText("B2", "张三") + storedNumber("C2", "42064", 2) +
        storedNumber("D2", "0.125", 3) + storedNumber("E2", "99999.95999999999") +
        storedNumber("F2", "12") + "</row><row r=\"3\">" + storedNumber("A3", "7", 1) +
        inlineText("B3", "李四") + storedNumber("D3", "0.03", 3) + storedNumber("E3", "5000", 4) +
        storedNumber("F3", "1") + "</row>" + kSheetEnd;
    const QString in = path("staff.xlsx");
    writeFile(in, zipOf(workbookParts({{"员工", sheet}}, {}, kStaffStyles)));

    const PlanRun csv = runPlan({"-q", in});
    QCOMPARE(csv.err, QByteArray());
    QCOMPARE(csv.status, 0);
    QCOMPARE(csv.out, QByteArray("工号,姓名,入职日期,费率,待发薪金,剩余月份数,月薪,多一分月数,"
                                 "多一分月税,月税,一次性奖金,奖金税,总税,已扣税,全按月薪总税,节税\n"
                                 "00012,张三,2015-03-01,12.50%,99999.95999999999,12,6833.33,0,"
                                 "228.33,228.33,18000.00,540.00,3279.96,0.00,4940.04,1660.08\n"
                                 "00007,李四,,3.00%,5000.00,1,5000.00,0,45.00,45.00,0.00,0.00,"
                                 "45.00,0.00,45.00,0.00\n"));

    const QString out = path("planned-staff.xlsx");
    QCOMPARE(runPlan({"-q", "-o", out, in}).status, 0);
    const QStringList cells = {"A2", "C2", "D2", "E2", "A3", "D3", "E3"};
    QStringList formats;
    for (const QString &cell : cells)
        formats << numberFormatOf(out, cell);
    QCOMPARE(formats, (QStringList{"00000", "#14", "#10", "General", "00000", "#10", "#4"}));
}

// A number whose 15 digits have more than two decimals is refused, shown as
// its shortest decimal, not as its format shows it (0.00).
void TestPayrollWorkbooks::amountsOfMoreDecimalsAreRefused() {
    const QByteArray sheet = QByteArray(kSheetStart) + "<row r=\"1\">" +
                             inlineText("A1", "待发薪金") + inlineText("B1", "剩余月份数") +
                             "</row><row r=\"2\">" + storedNumber("A2", "0.001", 4) +
                             storedNumber("B2", "1") + "</row>" + kSheetEnd;
    writeFile(path("thousandth.xlsx"), zipOf(workbookParts({{"Sheet1", sheet}}, {}, kStaffStyles)));
    const PlanRun run = runPlan({"thousandth.xlsx"}, {}, directory_.path());
    QCOMPARE(run.status, 65);
    QCOMPARE(run.err, QByteArray("thousandth.xlsx:Sheet1!A2: 待发薪金: \"0.001\" is not an amount "
                                 "(plain digits and at most two decimals)\n"));
}

void TestPayrollWorkbooks::badCellsAreToldByReference() {
    const QByteArray shared =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"4\" "
        "uniqueCount=\"4\"><si><t>姓名</t></si><si><t>待发薪金</t></si><si><t>剩余月份数</t></si>"
        "<si><t>12x</t></si></sst>";
    const QByteArray sheet =
        QByteArray(kSheetStart) +
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\" t=\"s\"><v>2</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>甲</t></is></c><c r=\"B2\"><v>5000</v></c>"
        "<c r=\"C2\"><v>1</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>乙</t></is></c>"
        "<c r=\"B3\" t=\"s\"><v>3</v></c><c r=\"C3\"><v>12</v></c></row>"
        "<row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><t>丙</t></is></c>"
        "<c r=\"B5\" t=\"e\"><f>VLOOKUP(A5,D:E,2,FALSE)</f><v>#N/A</v></c><c r=\"C5\"><v>12</v></c>"
        "</row>"
        "<row r=\"6\"><c r=\"A6\" t=\"inlineStr\"><is><t>丁</t></is></c><c r=\"B6\"><v>100</v></c>"
        "<c r=\"C6\"><v>1</v></c><c r=\"D6\" t=\"inlineStr\"><is><t>多</t></is></c></row>" +
        kSheetEnd;
    writeFile(path("bad.xlsx"), zipOf(workbookParts({{"十二月 工资", sheet}}, shared)));

    const PlanRun run = runPlan({path("bad.xlsx")}, {}, directory_.path());
    QCOMPARE(run.status, 65);
    const QByteArray name = QFile::encodeName(path("bad.xlsx"));
    QCOMPARE(run.err, name +
                          ":'十二月 工资'!B3: 待发薪金: \"12x\" is not an amount (plain digits "
                          "and at most two decimals)\n" +
                          name + ":'十二月 工资'!B5: 待发薪金: the cell holds the error #N/A\n" +
                          name + ":'十二月 工资'!D6: 4 fields where the header has 3\n");
    // Standard output has the rows before the first bad one.
    QCOMPARE(run.out, QByteArray("姓名,待发薪金,剩余月份数,月薪,多一分月数,多一分月税,月税,"
                                 "一次性奖金,奖金税,总税,已扣税,全按月薪总税,节税\n"
                                 "甲,5000,1,5000.00,0,45.00,45.00,0.00,0.00,45.00,0.00,45.00,"
                                 "0.00\n"));
}

// The common layout: a title merged over the columns in row 1, a blank row,
// the header in row 3 with an ideographic space after one name, and rows
// whose last cells are empty, one of them hidden: planned, and counted.
void TestPayrollWorkbooks::aTitleAboveTheHeader() {
    const auto text = [](const char *cell, const QByteArray &value) {
        return "<c r=\"" + QByteArray(cell) + "\" t=\"inlineStr\"><is><t>" + value +
               "</t></is></c>";
    };
    const auto number = [](const char *cell, const char *value) {
        return "<c r=\"" + QByteArray(cell) + "\"><v>" + value + "</v></c>";
    };
    const QByteArray sheet =
        QByteArray(kSheetStart) + "<row r=\"1\">" + text("A1", "2026年12月工资表") + "</row>" +
        "<row r=\"3\">" + text("A3", "姓名") + text("B3", "待发薪金") +
        text("C3", "剩余月份数\xE3\x80\x80") + text("D3", "已发一次性奖金总和") + "</row>" +
        "<row r=\"4\">" + text("A4", "张三") + number("B4", "100000") + number("C4", "12") +
        "</row>" + "<row r=\"5\" hidden=\"1\">" + text("A5", "王五") + number("B5", "5000.17") +
        number("C5", "1") + "</row>" + kSheetEnd;
    writeFile(path("titled.xlsx"), zipOf(workbookParts({{"工资", sheet}})));
    const PlanRun run = runPlan({path("titled.xlsx")});
    QCOMPARE(run.err,
             QByteArray(
                 "tovanic-plan: 2 rows planned from sheet 工资; sum of 总税 3324.96, sum of 节税 "
                 "1660.10; 1 row planned that the sheet hides; 1 row above the header skipped\n"));
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out,
             QByteArray("姓名,待发薪金,剩余月份数\xE3\x80\x80,已发一次性奖金总和,月薪,多一分月数,"
                        "多一分月税,月税,一次性奖金,奖金税,总税,已扣税,全按月薪总税,节税\n"
                        "张三,100000,12,,") +
                 kPlans[0] + "\n王五,5000.17,1,," + kPlans[2] + "\n");
}

// A name holding U+FFFE, which XML cannot hold: the workbook written opens
// again with every row, the name as it was.
void TestPayrollWorkbooks::aWorkbookWrittenReadsBackWhole() {
    const QByteArray input = "姓名,待发薪金,剩余月份数\n甲,100000,12\n乙\xEF\xBF\xBE,100000,12\n"
                             "丙,100000,12\n";
    const PlanRun direct = runPlan({"-q"}, input);
    QCOMPARE(direct.status, 0);
    const QString out = path("non-character.xlsx");
    QCOMPARE(runPlan({"-q", "-o", out}, input).status, 0);
    const PlanRun again = runPlan({"-q", "--replace-plan", out});
    QCOMPARE(again.err, QByteArray());
    QCOMPARE(again.out, direct.out);
}

// The title above the header goes to a workbook in its own row, the header
// in its own, frozen; planned again, the workbook gives the same plan.
void TestPayrollWorkbooks::aTitleIsCarriedToAWorkbook() {
    const QByteArray input = "2026年12月工资表\n\n姓名,待发薪金,剩余月份数\n甲,100000,12\n";
    const QString out = path("titled-out.xlsx");
    const PlanRun run = runPlan({"-o", out}, input);
    QCOMPARE(run.status, 0);
    QVERIFY(run.err.endsWith("; 1 row above the header carried\n"));
    const QByteArray sheet = zipPart(out, "xl/worksheets/sheet1.xml");
    QVERIFY(sheet.contains("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>2026年12月工资表</t>"));
    QVERIFY(sheet.contains("<row r=\"3\"><c r=\"A3\" s=\"1\" t=\"inlineStr\"><is><t>姓名</t>"));
    QVERIFY(sheet.contains("<row r=\"4\">"));
    QVERIFY(sheet.contains("ySplit=\"3\" topLeftCell=\"A4\""));
    const PlanRun direct = runPlan({"-q"}, input);
    const PlanRun again = runPlan({"--replace-plan", out});
    QCOMPARE(again.out, direct.out);
    QVERIFY(again.err.contains("; 1 row above the header skipped; 10 columns of an earlier plan "
                               "replaced\n"));
}

void TestPayrollWorkbooks::sheetsAreChosenByName_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    // One person in each sheet: 5000 in one month is taxed 45 (bracket 1 of
    // 1500 over the allowance), 3500 nothing.
    const QByteArray header = "待发薪金,剩余月份数,月薪,多一分月数,多一分月税,月税,一次性奖金,"
                              "奖金税,总税,已扣税,全按月薪总税,节税\n";
    QTest::newRow("the first by default")
        << QStringList{} << 0
        << header + "5000,1,5000.00,0,45.00,45.00,0.00,0.00,45.00,0.00,45.00,0.00\n"
        << QByteArray();
    QTest::newRow("the second by name")
        << QStringList{"--sheet", "二月"} << 0
        << header + "3500,1,3500.00,0,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00\n"
        << QByteArray();
    QTest::newRow("a name it has not")
        << QStringList{"--sheet=三月"} << 65 << QByteArray()
        << QByteArray("months.xlsx: no sheet named \"三月\" (the sheets: \"一月\", \"二月\")\n");
}

void TestPayrollWorkbooks::sheetsAreChosenByName() {
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const auto sheet = [](const char *pay) {
        return QByteArray(kSheetStart) +
               "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>pay</t></is></c><c r=\"B1\" "
               "t=\"inlineStr\"><is><t>months</t></is></c></row><row r=\"2\"><c r=\"A2\"><v>" +
               pay + "</v></c><c r=\"B2\"><v>1</v></c></row>" + kSheetEnd;
    };
    writeFile(path("months.xlsx"),
              zipOf(workbookParts({{"一月", sheet("5000")}, {"二月", sheet("3500")}})));
    // The header's English names are carried through as they stand.
    out.replace("待发薪金,剩余月份数", "pay,months");
    const PlanRun run =
        runPlan(QStringList{"-q"} + options + QStringList{"months.xlsx"}, {}, directory_.path());
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, out);
    QCOMPARE(run.err, err);
}

void TestPayrollWorkbooks::theSheetPlannedIsNamed_data() {
    QTest::addColumn<QByteArrayList>("names"); // of the worksheets; NAME:hidden for a hidden one
    QTest::addColumn<int>("activeTab");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("out"); // the plan of the one row of the sheet read
    QTest::addColumn<QByteArray>("err");
    // Every sheet has one row: the last 5000 in one month, taxed 45 (1500
    // over the allowance of 3500, at 3 %), the others 3500, taxed nothing.
    const QByteArray header = "pay,months,月薪,多一分月数,多一分月税,月税,一次性奖金,奖金税,总税,"
                              "已扣税,全按月薪总税,节税\n";
    const QByteArray taxed =
        header + "5000,1,5000.00,0,45.00,45.00,0.00,0.00,45.00,0.00,45.00,0.00\n";
    QTest::newRow("the month the workbook opens on")
        << QByteArrayList{"11月", "12月"} << 1 << QStringList{} << taxed
        << QByteArray("tovanic-plan: 1 row planned from sheet 12月; sum of 总税 45.00, sum of 节税 "
                      "0.00\n");
    QTest::newRow("a hidden first sheet skipped")
        << QByteArrayList{"参数:hidden", "工资"} << 0 << QStringList{} << taxed
        << QByteArray("tovanic-plan: 1 row planned from sheet 工资; sum of 总税 45.00, sum of 节税 "
                      "0.00\n");
    QTest::newRow("a hidden sheet named, checked")
        << QByteArrayList{"参数:hidden", "工资"} << 1 << QStringList{"--check", "--sheet=参数"}
        << QByteArray()
        << QByteArray("tovanic-plan: 1 row checked from sheet 参数; sum of 总税 0.00, sum of 节税 "
                      "0.00\n");
    QTest::newRow("a name with a space, quoted")
        << QByteArrayList{"一月", "十二月 工资"} << 1 << QStringList{} << taxed
        << QByteArray("tovanic-plan: 1 row planned from sheet \"十二月 工资\"; sum of 总税 45.00, "
                      "sum of 节税 0.00\n");
    QTest::newRow("every sheet hidden")
        << QByteArrayList{"参数:hidden", "工资:hidden"} << 0 << QStringList{} << QByteArray()
        << QByteArray("hidden.xlsx: no visible worksheet, only hidden ones (\"参数\", \"工资\"): "
                      "--sheet NAME reads one\n");
}

void TestPayrollWorkbooks::theSheetPlannedIsNamed() {
    QFETCH(QByteArrayList, names);
    QFETCH(int, activeTab);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QList<SheetPart> sheets;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArrayList parts = names[i].split(':');
        const QByteArray pay = i + 1 == names.size() ? "5000" : "3500";
        sheets.push_back({parts[0],
                          QByteArray(kSheetStart) +
                              "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>pay</t></is></c>"
                              "<c r=\"B1\" t=\"inlineStr\"><is><t>months</t></is></c></row>"
                              "<row r=\"2\"><c r=\"A2\"><v>" +
                              pay + "</v></c><c r=\"B2\"><v>1</v></c></row>" + kSheetEnd,
                          parts.value(1)});
    }
    writeFile(path("hidden.xlsx"), zipOf(workbookPartsOfTabs(sheets, activeTab)));
    const PlanRun run = runPlan(options + QStringList{"hidden.xlsx"}, {}, directory_.path());
    QCOMPARE(run.err, err);
    QCOMPARE(run.status, out.isEmpty() && !options.contains("--check") ? 65 : 0);
    QCOMPARE(run.out, out);
}

void TestPayrollWorkbooks::badRowsLeaveNoWorkbook() {
    writeFile(path("bad.csv"), "pay,months\n5000,1\n5000,13\n");
    const QString out = path("never.xlsx");
    const PlanRun run = runPlan({"-o", out, path("bad.csv")});
    QCOMPARE(run.status, 65);
    QVERIFY(!QFile::exists(out));
    QCOMPARE(QDir(directory_.path()).entryList(QDir::Hidden | QDir::Files).filter("never"),
             QStringList());
}

void TestPayrollWorkbooks::aWorkbookUnderAnotherNameIsTold_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("on standard input") << QStringList{} << QByteArray("<stdin>");
    QTest::newRow("named .csv") << QStringList{"pay-copy.csv"} << QByteArray("pay-copy.csv");
}

void TestPayrollWorkbooks::aWorkbookUnderAnotherNameIsTold() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, name);
    QFile workbook(path("pay.xlsx"));
    QVERIFY(workbook.open(QIODevice::ReadOnly));
    const QByteArray bytes = workbook.readAll();
    writeFile(path("pay-copy.csv"), bytes);
    const PlanRun run =
        runPlan(arguments, arguments.isEmpty() ? bytes : QByteArray(), directory_.path());
    QCOMPARE(run.status, 65);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, name + ": a zip archive, as a workbook is, not text (a workbook is read "
                             "from a FILE whose name ends in .xlsx)\n");
}

void TestPayrollWorkbooks::optionsOfTextAreRefused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--sheet for a text") << QStringList{"--sheet", "Sheet1", "pay.csv"};
    QTest::newRow("-d for a workbook") << QStringList{"-d", ";", "pay.xlsx"};
    QTest::newRow("--encoding for a workbook") << QStringList{"--encoding", "GBK", "pay.xlsx"};
    QTest::newRow("--bom for a workbook out") << QStringList{"--bom", "-o", "out.xlsx", "pay.csv"};
    QTest::newRow("--output-encoding for a workbook out")
        << QStringList{"--output-encoding=GBK", "-o", "out.XLSX", "pay.csv"};
}

void TestPayrollWorkbooks::optionsOfTextAreRefused() {
    QFETCH(QStringList, arguments);
    const PlanRun run = runPlan(arguments, {}, directory_.path());
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.endsWith("(see tovanic-plan --help)\n"), run.err.constData());
    QVERIFY(!QFile::exists(path("out.xlsx")) && !QFile::exists(path("out.XLSX")));
}

QTEST_GUILESS_MAIN(TestPayrollWorkbooks)
#include "tst_payroll_workbooks.moc"
