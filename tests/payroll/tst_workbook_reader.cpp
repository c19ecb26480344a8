// The workbook reader turns a sheet into records of typed cells, with the
// errors of the cells it cannot take. The workbooks are made
// here: one by a workbook writing library, and others put together from XML
// as a spreadsheet stores its parts.
#include "payroll/input/workbook/sheet_places.h"
#include "payroll/input/workbook_reader.h"
#include "payroll/text/errors.h"
#include "support/source_records.h"
#include "support/zip_parts.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QtTest>

#include <charconv>
#include <fcntl.h>
#include <optional>
#include <sched.h>
#include <unistd.h>
#include <utility>
#include <xlsxwriter.h>
#include <zip.h>

using namespace tovanic::payroll;

// Feeds WorkbookReader workbooks built in memory or written to a file, and compares what comes
// out, as text, with expected records and messages. The helpers build up in layers: rows go into a
// sheet's XML, that into parts, and those into a zip archive. The reader is constructed on the
// archive, which can already fail with a DataError, and is then read in batches until read returns
// false. Errors of the workbook are thrown, while faults of single cells are listed under their
// record.
class TestWorkbookReader : public QObject {
    Q_OBJECT

  private slots:
    void writtenWorkbookSheets_data();
    void writtenWorkbookSheets();
    void storedPartsInAnyBatches_data();
    void storedPartsInAnyBatches();
    void oneCellUnderAHeader_data();
    void oneCellUnderAHeader();
    void workbooksThatCannotBeRead_data();
    void workbooksThatCannotBeRead();
    void aPipeIsRefused();
    void sheetsChosen_data();
    void sheetsChosen();
    void twoPartsOfOneNameAreRefused_data();
    void twoPartsOfOneNameAreRefused();
    void nestingUpToItsCap_data();
    void nestingUpToItsCap();
    void placesNameTheSheet_data();
    void placesNameTheSheet();
    void manyRowsComeInOrder();
    void wideRowsWholeAcrossBlocks();
    void aRowTooLongIsAFault();
    void numbersShownAsDatesAreDates_data();
    void numbersShownAsDatesAreDates();
    void datesOfManyStyles();
    void cellReferences_data();
    void cellReferences();
    void aDamagedSheetAfterItsRows_data();
    void aDamagedSheetAfterItsRows();
};

namespace {

const QByteArray &kMain = kSpreadsheetNamespace;
const QByteArray &kRelationships = kRelationshipsNamespace;

// A workbook of one sheet of that name whose part is `sheetXml`.
QByteArray oneSheetWorkbook(const QByteArray &sheetXml, const QByteArray &sheetName = "Sheet1") {
    // The name goes into the workbook's XML as it stands, so a caller has to pass it already
    // escaped, as placesNameTheSheet does with It&apos;s.
    return zipOf(workbookParts({{sheetName, sheetXml}}));
}

// The rows are taken as XML, not as text, and have no prefix because the default namespace covers
// them. An empty argument gives a sheet without rows.
QByteArray plainSheet(const QByteArray &rows) {
    return "<worksheet xmlns=\"" + kMain + "\"><sheetData>" + rows + "</sheetData></worksheet>";
}

// Two sheets as a spreadsheet stores them: the first with shared strings of
// rich and phonetic text, a namespace prefix, cells and rows without their
// references, sparse rows and every kind of cell; the second in the strict
// namespaces, its part named from the package's root.
QByteArray storedWorkbook() {
    // Cells refer to these by position, counted from 0. String 2 is joined from two runs to Bonus,
    // and string 3 must come out without its phonetic zhang san. In string 5, _x000D_ stands for a
    // carriage return, while _x005F_ stands for an underscore, so that the text after it stays a
    // literal _x000D_.
    const QByteArray sharedStrings =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<sst xmlns=\"" +
        kMain +
        "\" count=\"6\" uniqueCount=\"6\">"
        "<si><t>Name</t></si>"
        "<si><t>Pay</t></si>"
        "<si><r><rPr><b/></rPr><t>Bo</t></r><r><t xml:space=\"preserve\">nus</t></r></si>"
        "<si><t>\xE5\xBC\xA0\xE4\xB8\x89</t><rPh sb=\"0\" eb=\"2\"><t>zhang san</t></rPh>"
        "<phoneticPr fontId=\"1\"/></si>"
        "<si><t>a,b \"c\"\nd</t></si>"
        "<si><t>line_x000D_break _x005F_x000D_</t></si>"
        "</sst>";
    // Places left out have to be counted on: the second cell of row 3 has no reference and is B3,
    // and the row element without a number follows row 4 and is row 5. The default namespace is
    // not set, so the elements are known only by the prefix x. B8 is typed as a shared string but
    // has no value, which makes it blank.
    const QByteArray firstSheet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<x:worksheet xmlns:x=\"" +
        kMain + "\" xmlns:r=\"" + kRelationships +
        "\">"
        "<x:dimension ref=\"A2:F9\"/><x:sheetData>"
        "<x:row r=\"2\"><x:c r=\"B2\" s=\"1\"/></x:row>"
        "<x:row r=\"3\"><x:c r=\"A3\" t=\"s\"><x:v>0</x:v></x:c><x:c t=\"s\"><x:v>1</x:v></x:c>"
        "<x:c r=\"D3\" t=\"s\"><x:v>2</x:v></x:c></x:row>"
        "<x:row r=\"4\"><x:c r=\"A4\" t=\"s\"><x:v>3</x:v></x:c>"
        "<x:c r=\"B4\"><x:v>1234.5599999999999</x:v></x:c>"
        "<x:c r=\"C4\"><x:f>B4*2</x:f><x:v>2469.12</x:v></x:c>"
        "<x:c r=\"D4\"><x:v>0.30000000000000004</x:v></x:c></x:row>"
        "<x:row><x:c r=\"A5\" t=\"inlineStr\"><x:is><x:t>inline</x:t></x:is></x:c>"
        "<x:c r=\"C5\" t=\"e\"><x:f>NA()</x:f><x:v>#N/A</x:v></x:c></x:row>"
        "<x:row r=\"7\"><x:c r=\"B7\" t=\"s\"><x:v>4</x:v></x:c><x:c r=\"F7\"><x:v>-0</x:v></x:c>"
        "</x:row>"
        "<x:row r=\"8\" spans=\"1:4\"><x:c r=\"A8\" s=\"2\"/><x:c r=\"B8\" t=\"s\" s=\"1\"></x:c>"
        "</x:row>"
        "<x:row r=\"9\"><x:c r=\"A9\" t=\"s\"><x:v>5</x:v></x:c>"
        "<x:c r=\"B9\" t=\"str\"><x:f>A9</x:f><x:v>x_x0041_</x:v></x:c>"
        "<x:c r=\"C9\" t=\"b\"><x:v>1</x:v></x:c><x:c r=\"D9\"><x:f>1/0</x:f></x:c>"
        "<x:c r=\"E9\" t=\"d\"><x:v>2024-01-31T00:00:00</x:v></x:c></x:row>"
        "</x:sheetData></x:worksheet>";
    // The same elements as in the first sheet under the strict form of the namespace; a reader
    // that knows only the usual one would find no rows here.
    const QByteArray strictSheet = "<worksheet xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/"
                                   "main\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                   "</sheetData></worksheet>";
    // The two worksheet targets are written differently: the first is relative to the folder of
    // the workbook part, the second starts at the package's root and holds a step up that has to
    // be resolved, to xl/worksheets/sheet2.xml. The ids, not the order of the elements, pair the
    // targets with the sheets.
    const QByteArray relationships =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId3\" Type=\"" +
        kRelationships +
        "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rId1\" Type=\"" +
        kRelationships +
        "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://purl.oclc.org/ooxml/officeDocument/"
        "relationships/worksheet\" Target=\"/xl/worksheets/../worksheets/sheet2.xml\"/>"
        "</Relationships>";
    return zipOf(
        {{"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                 "content-types\"/>"},
         {"xl/workbook.xml", workbookXml({"Data sheet", "Other"})},
         {"xl/_rels/workbook.xml.rels", relationships},
         {"xl/sharedStrings.xml", sharedStrings},
         {"xl/worksheets/sheet1.xml", firstSheet},
         {"xl/worksheets/sheet2.xml", strictSheet}});
}

// A text as an XML attribute's value holds it.
QByteArray attributeText(QByteArray text) {
    // The ampersand has to be replaced first; done last, it would also escape the ampersands of
    // &quot; and &lt;. The code "m"0 becomes &quot;m&quot;0.
    return text.replace("&", "&amp;").replace("\"", "&quot;").replace("<", "&lt;");
}

// A styles part whose own number formats are `codes` (numFmtId, code) and
// whose cell formats have the number formats `cellFormats`, in order. Around
// them, what a reader must not take for either: the cell formats of the named
// styles, and a differential format's number format of the same id as the
// first code.
QByteArray stylesXml(const QList<std::pair<int, QByteArray>> &codes,
                     const QList<int> &cellFormats) {
    QByteArray xml = "<styleSheet xmlns=\"" + kMain + "\">";
    // Without codes the element is left out altogether, and the cell formats can then refer to
    // built-in number formats only.
    if (!codes.isEmpty()) {
        xml += "<numFmts count=\"" + QByteArray::number(codes.size()) + "\">";
        for (const auto &[id, code] : codes)
            xml += "<numFmt numFmtId=\"" + QByteArray::number(id) + "\" formatCode=\"" +
                   attributeText(code) + "\"/>";
        xml += "</numFmts>";
    }
    // The named styles' formats come first in the part and begin with 14, a date. A reader that
    // counted them as cell formats would show a date for style 0, which is General in the tests.
    xml += "<fonts count=\"1\"><font><sz val=\"11\"/></font></fonts>"
           "<cellStyleXfs count=\"2\"><xf numFmtId=\"14\" fontId=\"0\"/>"
           "<xf numFmtId=\"0\" fontId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\"" +
           QByteArray::number(cellFormats.size()) + "\">";
    // The order is what counts: a cell's s is an index into this list, so {0, 14} makes s="1" the
    // short date.
    for (const int id : cellFormats)
        xml += "<xf numFmtId=\"" + QByteArray::number(id) +
               "\" fontId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"><alignment/></xf>";
    xml += "</cellXfs>";
    // It repeats the first code's id with 0.00. If it replaced that code, 164 would turn from
    // yyyy-mm-dd into a plain number and the date tests would fail.
    if (!codes.isEmpty())
        xml += "<dxfs count=\"1\"><dxf><numFmt numFmtId=\"" +
               QByteArray::number(codes.front().first) + "\" formatCode=\"0.00\"/></dxf></dxfs>";
    return xml + "</styleSheet>";
}

// With TOVANIC_WORKBOOK_SEEDS naming a directory, the workbooks made here
// are saved there too, as the seeds of the workbook reader's fuzzer.
void saveSeed(const QString &name, const QByteArray &bytes) {
    // Without the variable nothing is written, so an ordinary run leaves no files behind. With it,
    // a seed that cannot be saved ends the program instead of leaving an incomplete set.
    const QString directory = qEnvironmentVariable("TOVANIC_WORKBOOK_SEEDS");
    if (directory.isEmpty())
        return;
    QFile file(QDir(directory).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the seed %s", qPrintable(file.fileName()));
}

// The records handed over before the error the workbook is read with, as
// `described` gives them, then the error's message.
QByteArray recordsThenError(const QByteArray &bytes, const QByteArray &sheet) {
    // Declared outside the try, so that the records read before an exception are still there to
    // describe in the handler.
    SourceRows records;
    try {
        // The constructor stands inside the try as well: a file that is no workbook fails here,
        // with no records yet. The view does not own the bytes, so the caller's array has to
        // outlive the reader.
        WorkbookReader reader(std::string_view(bytes.constData(), bytes.size()), "in.xlsx",
                              std::string_view(sheet.constData(), sheet.size()));
        // The records are not cleared between batches, so they add up to the whole sheet.
        for (bool more = true; more;)
            more = reader.read(records, 100, std::size_t{1} << 20);
    } catch (const DataError &error) {
        return describedRecords(records) + QByteArray::fromStdString(error.message);
    }
    // A text of its own rather than nothing, so a row that expects an error fails with a readable
    // difference.
    return describedRecords(records) + "no error";
}

} // namespace

void TestWorkbookReader::writtenWorkbookSheets_data() {
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QByteArray>("records");

    // In the expected text a record is its row number, one letter for each cell in brackets, and
    // the cells as CSV. The letters are t for text, n for a number, b for a truth value, d for a
    // number shown as a date, and a point for no value. A fault follows on a line of its own, with
    // its column counted from 0.
    QTest::newRow("the first sheet unless one is named")
        << QByteArray() << QByteArray("1 [t] only\n");
    // Row 3 is not written; row 2 has a blank formatted cell.
    QTest::newRow("a sheet named") << QByteArray("Wages")
                                   << QByteArray("1 [tttt] Name,Pay,Months,Active\n"
                                                 "2 [tnnb] Li,12000.5,12,TRUE\n"
                                                 "3 [t.nb] Wang,,7,FALSE\n"
                                                 "5 [tn..] \"Zhao,Jr\",0.0000001,,\n");
}

void TestWorkbookReader::writtenWorkbookSheets() {
    QFETCH(QByteArray, sheet);
    QFETCH(QByteArray, records);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // The library takes the file's name as plain bytes, so the path is converted to the local
    // encoding once and the same bytes are used to open the file again.
    const QByteArray path = QDir(directory.path()).filePath("pay.xlsx").toLocal8Bit();
    lxw_workbook *workbook = workbook_new(path.constData());
    QVERIFY(workbook);
    lxw_worksheet *summary = workbook_add_worksheet(workbook, "Summary");
    lxw_worksheet *wages = workbook_add_worksheet(workbook, "Wages");
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);
    // Rows and columns count from 0 here but rows count from 1 in the records: row index 4 below
    // is record 5, and index 3, never written, is the gap before it.
    worksheet_write_string(summary, 0, 0, "only", nullptr);
    const char *header[] = {"Name", "Pay", "Months", "Active"};
    for (lxw_col_t column = 0; column < 4; ++column)
        worksheet_write_string(wages, 0, column, header[column], bold);
    worksheet_write_string(wages, 1, 0, "Li", nullptr);
    worksheet_write_number(wages, 1, 1, 12000.5, nullptr);
    // The library does not calculate formulas; the 12 is stored as the result, and that stored
    // value is what the reader gives.
    worksheet_write_formula_num(wages, 1, 2, "=6+6", nullptr, 12);
    worksheet_write_boolean(wages, 1, 3, 1, nullptr);
    worksheet_write_string(wages, 2, 0, "Wang", nullptr);
    // The format is needed: the library leaves out a blank cell that has none, and then no empty
    // cell would be stored in this place.
    worksheet_write_blank(wages, 2, 1, bold);
    worksheet_write_number(wages, 2, 2, 7, nullptr);
    worksheet_write_boolean(wages, 2, 3, 0, nullptr);
    worksheet_write_string(wages, 4, 0, "Zhao,Jr", nullptr);
    worksheet_write_number(wages, 4, 1, 1e-7, nullptr);
    // Closing writes the file and frees the workbook with its sheets and formats, so it has to
    // come before the file is opened and none of those pointers may be used after it.
    QCOMPARE(workbook_close(workbook), LXW_NO_ERROR);

    QFile written(QString::fromLocal8Bit(path));
    QVERIFY(written.open(QIODevice::ReadOnly));
    saveSeed("written.xlsx", written.readAll());
    // This test covers the constructor that takes a descriptor instead of bytes. The test opened
    // the descriptor and closes it itself, after the last read.
    const int fd = ::open(path.constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    WorkbookReader reader(fd, "pay.xlsx", std::string_view(sheet.constData(), sheet.size()));
    // With no name given, the reader has to report the sheet it chose, not the empty name it was
    // passed.
    QCOMPARE(QByteArray::fromStdString(reader.sheetName()), sheet.isEmpty() ? "Summary" : sheet);
    QCOMPARE(readAllRecords(reader, 2, false), records);
    ::close(fd);
}

void TestWorkbookReader::storedPartsInAnyBatches_data() {
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<int>("batch");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QByteArray>("records");

    // Row 2 holds only a blank cell, so row 3 is the header; row 6 is not
    // stored; row 8's cells are all blank.
    const QByteArray first =
        "3 [tt.t] Name,Pay,,Bonus\n"
        "4 [tnnn] \xE5\xBC\xA0\xE4\xB8\x89,1234.56,2469.12,0.30000000000000004\n"
        "5 [t...] inline,,,\n"
        "  2: the cell holds the error #N/A\n"
        "7 [.t...n] ,\"a,b \"\"c\"\"\nd\",,,,-0\n"
        "8 [....] ,,,\n"
        "9 [ttb.t] \"line\rbreak _x000D_\",xA,TRUE,,2024-01-31T00:00:00\n"
        "  3: a formula whose value the workbook does not hold (open and save it in a "
        "spreadsheet)\n";
    // The rows hold the same records for batches of 1, 2 and 100, so the batch size must not show
    // in the result. The value 1234.5599999999999 comes out as 1234.56, the shortest text of the
    // same double. Row 7 is wider than the header's four cells and keeps all six, while shorter
    // rows are filled up to four.
    QTest::newRow("one record a batch") << QByteArray() << 1 << false << first;
    QTest::newRow("two a batch, into the records before") << QByteArray() << 2 << true << first;
    QTest::newRow("all in one batch") << QByteArray("Data sheet") << 100 << false << first;
    QTest::newRow("strict namespaces")
        << QByteArray("Other") << 1 << false << QByteArray("1 [n] 1\n");
}

void TestWorkbookReader::storedPartsInAnyBatches() {
    QFETCH(QByteArray, sheet);
    QFETCH(int, batch);
    QFETCH(bool, keep);
    QFETCH(QByteArray, records);
    const QByteArray bytes = storedWorkbook();
    saveSeed("stored.xlsx", bytes);
    // The name pay.xlsx is only a label for messages here, as the workbook is read from memory.
    WorkbookReader reader(std::string_view(bytes.constData(), bytes.size()), "pay.xlsx",
                          std::string_view(sheet.constData(), sheet.size()));
    QCOMPARE(readAllRecords(reader, static_cast<std::size_t>(batch), keep), records);
}

void TestWorkbookReader::oneCellUnderAHeader_data() {
    QTest::addColumn<QByteArray>("cell"); // B2, after A2 holding "x"
    QTest::addColumn<QByteArray>("record");

    // The sheet is built without shared strings, so an index of 7 points at nothing. As with the
    // other faults below, the cell is left empty, the rest of the row is kept and the message
    // names column 1, which is B.
    QTest::newRow("a shared string the workbook lacks")
        << QByteArray("<c r=\"B2\" t=\"s\"><v>7</v></c>")
        << QByteArray("2 [t.] x,\n  1: the cell refers to shared string \"7\", which the "
                      "workbook does not have\n");
    // The whole text has to be a number; taking the 12 and dropping the rest would change a
    // payment without a word.
    QTest::newRow("a number that is none") << QByteArray("<c r=\"B2\"><v>12abc</v></c>")
                                           << QByteArray("2 [t.] x,\n  1: \"12abc\" is not a "
                                                         "number a cell can hold\n");
    // The greatest double is about 1.8E+308, so this value would become infinite.
    QTest::newRow("a number beyond a double") << QByteArray("<c r=\"B2\"><v>1e999</v></c>")
                                              << QByteArray("2 [t.] x,\n  1: \"1e999\" is not a "
                                                            "number a cell can hold\n");
    QTest::newRow("a number with an exponent")
        << QByteArray("<c r=\"B2\"><v>1.5E+3</v></c>") << QByteArray("2 [tn] x,1500\n");
    // The values 0 and 1 appear elsewhere as FALSE and TRUE; another number is a fault and not a
    // second way to say true.
    QTest::newRow("a truth value of 2")
        << QByteArray("<c r=\"B2\" t=\"b\"><v>2</v></c>")
        << QByteArray("2 [t.] x,\n  1: \"2\" is not a truth value\n");
    QTest::newRow("another error value")
        << QByteArray("<c r=\"B2\" t=\"e\"><v>#DIV/0!</v></c>")
        << QByteArray("2 [t.] x,\n  1: the cell holds the error #DIV/0!\n");
    // U+1F600 as its two UTF-16 halves; half of a pair alone stays as written.
    QTest::newRow("an escaped pair of halves")
        << QByteArray("<c r=\"B2\" t=\"str\"><v>_xD83D__xDE00_</v></c>")
        << QByteArray("2 [tt] x,\xF0\x9F\x98\x80\n");
    // A half alone is no character and has no valid UTF-8 form, so the escape is kept as its seven
    // letters and signs.
    QTest::newRow("half a pair escaped") << QByteArray("<c r=\"B2\" t=\"str\"><v>_xD83D_</v></c>")
                                         << QByteArray("2 [tt] x,_xD83D_\n");
    // The formula has a value element that is empty, so this is an empty cell without a fault,
    // unlike D9 in storedWorkbook, whose formula has no value element.
    QTest::newRow("an empty string")
        << QByteArray("<c r=\"B2\" t=\"str\"><f>\"\"</f><v></v></c>") << QByteArray("2 [t.] x,\n");
}

void TestWorkbookReader::oneCellUnderAHeader() {
    QFETCH(QByteArray, cell);
    QFETCH(QByteArray, record);
    // The header of two cells fixes the width, so a record whose B2 gives no value still shows two
    // places, as in [t.]. Its names are inline texts, which keeps shared strings out of these
    // cases.
    const QByteArray bytes = oneSheetWorkbook(
        plainSheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c>"
                   "<c r=\"B1\" t=\"inlineStr\"><is><t>b</t></is></c></row>"
                   "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>x</t></is></c>" +
                   cell + "</row>"));
    WorkbookReader reader(std::string_view(bytes.constData(), bytes.size()), "in.xlsx");
    QCOMPARE(readAllRecords(reader, 10, false), "1 [tt] a,b\n" + record);
}

void TestWorkbookReader::workbooksThatCannotBeRead_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QByteArray>("seen"); // the records before the error, then its message

    QTest::newRow("a CSV text") << QByteArray("Name,Pay\nLi,100\n") << QByteArray()
                                << QByteArray("in.xlsx: not a workbook (Not a zip archive)");
    // Eight bytes of signature, filled up to 512. Behind them is nothing but filler, so the
    // message can rest on the first bytes alone.
    QByteArray compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    compound += QByteArray(504, '\0');
    QTest::newRow("an encrypted or old workbook")
        << compound << QByteArray()
        << QByteArray("in.xlsx: an encrypted workbook or an old .xls file, which cannot be read "
                      "as .xlsx (an .xls is read under a name that ends in .xls; save an "
                      "encrypted one without a password)");
    QTest::newRow("a zip without a workbook")
        << zipOf({{"word/document.xml", "<document/>"}}) << QByteArray()
        << QByteArray("in.xlsx: not a workbook (it has no xl/workbook.xml)");
    QTest::newRow("no sheet of that name")
        << storedWorkbook() << QByteArray("Sheet1")
        << QByteArray("in.xlsx: no sheet named \"Sheet1\" (the sheets: \"Data sheet\", \"Other\")");
    QTest::newRow("a tag left open")
        << oneSheetWorkbook("<worksheet xmlns=\"" + kMain +
                            "\">\n<sheetData>\n<row r=\"1\"><c r=\"A1\"><v>1</v></row>\n"
                            "</sheetData></worksheet>")
        << QByteArray()
        << QByteArray("in.xlsx: xl/worksheets/sheet1.xml: mismatched tag on line 3");
    // Entities that expand to more entities could fill the memory.
    QTest::newRow("a document type")
        << oneSheetWorkbook("<!DOCTYPE worksheet [<!ENTITY a \"aaaa\">]>" + plainSheet({}))
        << QByteArray()
        << QByteArray("in.xlsx: xl/worksheets/sheet1.xml: a document type, which a workbook's "
                      "parts do not have");
    // XFE is one past XFD. Unlike a bad value, this ends the reading, but row 1 has been handed
    // over by then and stands before the message. The place names the whole row, 2:2, since the
    // column does not exist.
    QTest::newRow("a column beyond XFD")
        << oneSheetWorkbook(plainSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                       "<row r=\"2\"><c r=\"XFE2\"><v>1</v></c></row>"))
        << QByteArray()
        << QByteArray("1 [n] 1\n"
                      "in.xlsx:Sheet1!2:2: the cell \"XFE2\" is beyond the last column of a "
                      "sheet, XFD");
    // The sheet itself is sound and has no rows, so the error can only come from the styles part.
    QTest::newRow("a styles part not well-formed")
        << zipOf(workbookParts({{"Sheet1", plainSheet({})}}, {},
                               "<styleSheet xmlns=\"" + kMain +
                                   "\">\n<cellXfs><xf numFmtId=\"14\"></cellXfs></styleSheet>"))
        << QByteArray() << QByteArray("in.xlsx: xl/styles.xml: mismatched tag on line 2");
    // Row 3 is given out before the number 2 is seen. Going on would break the rising order of the
    // records' row numbers.
    QTest::newRow("rows out of order")
        << oneSheetWorkbook(plainSheet("<row r=\"3\"><c><v>1</v></c></row>"
                                       "<row r=\"2\"><c><v>1</v></c></row>"))
        << QByteArray()
        << QByteArray("3 [n] 1\n"
                      "in.xlsx:Sheet1!2:2: the row comes after row 3 (the rows are not in order)");
}

void TestWorkbookReader::workbooksThatCannotBeRead() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, sheet);
    QFETCH(QByteArray, seen);
    QCOMPARE(recordsThenError(bytes, sheet), seen);
}

// A zip archive is read from its end, which a pipe cannot go back to.
void TestWorkbookReader::aPipeIsRefused() {
    // The write end stays open and nothing is written to it. A reader that tried to read from this
    // pipe would wait without end instead of failing, so the refusal has to come first.
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    QByteArray message;
    try {
        WorkbookReader reader(ends[0], "in.xlsx");
    } catch (const DataError &error) {
        // The exception ends here, so both ends are closed whether the constructor threw or not.
        // Without a throw the message stays empty and the comparison fails.
        message = QByteArray::fromStdString(error.message);
    }
    ::close(ends[0]);
    ::close(ends[1]);
    QCOMPARE(message, QByteArray("in.xlsx: a workbook is read from a file, not from a pipe or a "
                                 "device (save it to a file first)"));
}

void TestWorkbookReader::sheetsChosen_data() {
    QTest::addColumn<QByteArrayList>("tabs"); // NAME, or NAME:STATE, or NAME:TYPE
    QTest::addColumn<int>("activeTab");       // or kNoView, kViewWithoutActiveTab
    QTest::addColumn<QByteArray>("wanted");
    QTest::addColumn<QByteArray>("seen"); // the sheet read and its one cell, or the error

    // Tabs are numbered from 0, so the active tab 1 is 12月 and the active tab 2 lies beyond this
    // list.
    const QByteArrayList months{"11月", "12月"};
    QTest::newRow("the tab the workbook opens on")
        << months << 1 << QByteArray() << QByteArray("12月");
    QTest::newRow("no view: the first") << months << kNoView << QByteArray() << QByteArray("11月");
    QTest::newRow("a view without an active tab: the first")
        << months << kViewWithoutActiveTab << QByteArray() << QByteArray("11月");
    QTest::newRow("an active tab beyond the tabs: the first")
        << months << 2 << QByteArray() << QByteArray("11月");
    // A name that is given overrides the tab the workbook opens on.
    QTest::newRow("another named, not the open one")
        << months << 1 << QByteArray("11月") << QByteArray("11月");
    // The positions matter to the rows below: 0 is hidden, 1 visible, 2 very hidden and 3 visible.
    // An active tab that is hidden is passed over for the first visible worksheet, which is 1, and
    // not for the next one after it, which is 3.
    const QByteArrayList hiddenFirst{"参数:hidden", "工资", "旧表:veryHidden", "奖金"};
    QTest::newRow("a hidden first sheet skipped")
        << hiddenFirst << kViewWithoutActiveTab << QByteArray() << QByteArray("工资");
    QTest::newRow("a very hidden active tab: the first visible")
        << hiddenFirst << 2 << QByteArray() << QByteArray("工资");
    QTest::newRow("a visible active tab after hidden ones")
        << hiddenFirst << 3 << QByteArray() << QByteArray("奖金");
    // Hidden sheets are only left out of the choice made without a name; given by name, hidden and
    // very hidden ones are read.
    QTest::newRow("a hidden sheet named is read")
        << hiddenFirst << 3 << QByteArray("参数") << QByteArray("参数");
    QTest::newRow("a very hidden sheet named is read")
        << hiddenFirst << kNoView << QByteArray("旧表") << QByteArray("旧表");
    const QByteArrayList chartFirst{"图表:chartsheet", "工资", "参数:hidden"};
    QTest::newRow("a chart sheet first skipped")
        << chartFirst << kNoView << QByteArray() << QByteArray("工资");
    QTest::newRow("a chart sheet active: the first worksheet")
        << chartFirst << 0 << QByteArray() << QByteArray("工资");
    // The active tab 1 is the dialog sheet, and the macro sheet before it has no rows either, so
    // the choice falls on the third tab.
    QTest::newRow("macro and dialog sheets skipped")
        << QByteArrayList{"宏:xlMacrosheet", "对话:dialogsheet", "工资"} << 1 << QByteArray()
        << QByteArray("工资");
    // The list in the message holds worksheets only and marks the hidden one, so every name in it
    // could be passed to --sheet.
    QTest::newRow("a chart sheet named is refused")
        << chartFirst << kNoView << QByteArray("图表")
        << QByteArray(
               "in.xlsx: the sheet \"图表\" is a chart sheet, which has no rows to plan (the "
               "worksheets: \"工资\", \"参数\" (hidden))");
    QTest::newRow("a macro sheet named is refused")
        << QByteArrayList{"宏:xlMacrosheet", "工资"} << kNoView << QByteArray("宏")
        << QByteArray("in.xlsx: the sheet \"宏\" is a macro sheet, which has no rows to plan (the "
                      "worksheets: \"工资\")");
    QTest::newRow("a chart sheet named, no worksheet")
        << QByteArrayList{"图表:chartsheet"} << kNoView << QByteArray("图表")
        << QByteArray(
               "in.xlsx: the sheet \"图表\" is a chart sheet, which has no rows to plan (the "
               "workbook has no worksheet)");
    // A hidden worksheet is not read unasked, even when there is no other; the message names the
    // hidden ones so that the user can choose.
    QTest::newRow("no visible worksheet")
        << QByteArrayList{"图表:chartsheet", "参数:hidden", "旧表:veryHidden"} << 0 << QByteArray()
        << QByteArray("in.xlsx: no visible worksheet, only hidden ones (\"参数\", \"旧表\"): "
                      "--sheet NAME reads one");
    QTest::newRow("no worksheet")
        << QByteArrayList{"图表:chartsheet", "对话:dialogsheet"} << 0 << QByteArray()
        << QByteArray("in.xlsx: the workbook has no worksheet (the sheets: \"图表\" (chart), "
                      "\"对话\" (dialog))");
    // Here the list holds every sheet, with those that are not plain visible worksheets marked,
    // and very hidden is written as hidden.
    QTest::newRow("a name it has not, the sheets marked")
        << QByteArrayList{"工资", "参数:hidden", "图表:chartsheet", "旧表:veryHidden"} << 0
        << QByteArray("三月")
        << QByteArray("in.xlsx: no sheet named \"三月\" (the sheets: \"工资\", \"参数\" "
                      "(hidden), \"图表\" (chart), \"旧表\" (hidden))");
}

// Each worksheet holds its own name in A1; a chart sheet has no cells.
void TestWorkbookReader::sheetsChosen() {
    QFETCH(QByteArrayList, tabs);
    QFETCH(int, activeTab);
    QFETCH(QByteArray, wanted);
    QFETCH(QByteArray, seen);
    QList<SheetPart> sheets;
    // Turns each short notation into a sheet part. The value after the colon is a state if it is
    // one of the two hidden ones and otherwise a type; value(1) gives an empty array when there is
    // no colon, where an index would be out of range.
    for (const QByteArray &tab : tabs) {
        const QByteArrayList parts = tab.split(':');
        SheetPart sheet{parts[0], {}};
        const QByteArray how = parts.value(1);
        if (how == "hidden" || how == "veryHidden")
            sheet.state = how;
        else if (!how.isEmpty())
            sheet.type = how;
        // A sheet of another type has its type as the root element and no cells, so a reader that
        // opened it by mistake would have no record to give.
        sheet.xml =
            sheet.type == "worksheet"
                ? plainSheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + sheet.name +
                             "</t></is></c></row>")
                : "<" + sheet.type + " xmlns=\"" + kMain + "\"><sheetPr/></" + sheet.type + ">";
        sheets.push_back(sheet);
    }
    const QByteArray bytes = zipOf(workbookPartsOfTabs(sheets, activeTab));
    QByteArray read;
    try {
        WorkbookReader reader(std::string_view(bytes.constData(), bytes.size()), "in.xlsx",
                              std::string_view(wanted.constData(), wanted.size()));
        // The name comes from the workbook's list and the cell from the sheet's part. Both must
        // agree, which shows that the chosen name led to the right part.
        read = QByteArray::fromStdString(reader.sheetName());
        const QByteArray records = readAllRecords(reader, 10, false);
        QCOMPARE(records, "1 [t] " + read + "\n");
    } catch (const DataError &error) {
        // On an error the message takes the place of the name, so one column of expectations
        // serves both outcomes.
        read = QByteArray::fromStdString(error.message);
    }
    QCOMPARE(read, seen);
}

void TestWorkbookReader::twoPartsOfOneNameAreRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("message");

    // The zip library will not add a name twice: the second sheet is added
    // under a name of the same length, then renamed in the archive's bytes,
    // its local header and its central directory entry.
    const QByteArray sheet = plainSheet("<row><c><v>1</v></c></row>");
    ZipParts parts = workbookParts({{"Sheet1", sheet}});
    // The name has as many letters as sheet1.xml. The name lengths and offsets stored in the
    // archive therefore stay right after the renaming; a longer or shorter name would damage the
    // archive instead of doubling a part.
    parts.emplace_back("xl/worksheets/sheetX.xml", plainSheet("<row><c><v>2</v></c></row>"));
    QByteArray twice = zipOf(parts);
    // One place is the local header and the other the central directory. The workbook's list was
    // made before this part was added and does not mention it, so the replacement touches nothing
    // else.
    QCOMPARE(twice.count("xl/worksheets/sheetX.xml"), 2);
    twice.replace("xl/worksheets/sheetX.xml", "xl/worksheets/sheet1.xml");
    QTest::newRow("one name twice")
        << twice
        << QByteArray("in.xlsx: the workbook holds two parts named xl/worksheets/sheet1.xml");
    // Names are looked up in any case, as spreadsheets do.
    parts = workbookParts({{"Sheet1", sheet}});
    // To the zip library this is a different name, so it can be added without the renaming above.
    // The two parts list different sheets, and which one counted would depend on the order of the
    // lookup.
    parts.emplace_back("XL/Workbook.XML", workbookXml({"Other"}));
    QTest::newRow("one name in two cases")
        << zipOf(parts)
        << QByteArray("in.xlsx: the workbook holds two parts named xl/workbook.xml");
}

void TestWorkbookReader::twoPartsOfOneNameAreRefused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, message);
    // Each row needs its own file; the row "one name twice" is saved as twins-one-name-twice.xlsx.
    saveSeed(QString("twins-%1.xlsx").arg(QTest::currentDataTag()).replace(' ', '-'), bytes);
    QCOMPARE(recordsThenError(bytes, {}), message);
}

void TestWorkbookReader::nestingUpToItsCap_data() {
    QTest::addColumn<int>("depth"); // of the elements around sheetData, worksheet among them
    QTest::addColumn<QByteArray>("seen");
    // The two rows stand on either side of the limit: worksheet and 255 unknown elements make 256,
    // one more makes 257.
    QTest::newRow("256 deep") << 256 << QByteArray("1 [n] 1\nno error");
    QTest::newRow("257 deep") << 257
                              << QByteArray("in.xlsx: xl/worksheets/sheet1.xml: elements nested "
                                            "more than 256 deep");
}

// Elements a reader does not know nested before the rows: read up to the
// cap, refused past it before any row.
void TestWorkbookReader::nestingUpToItsCap() {
    QFETCH(int, depth);
    QFETCH(QByteArray, seen);
    // One is taken off the depth for worksheet itself. The unknown elements are closed again
    // before sheetData, so the cell values lie only five deep and the cap is met by the unknown
    // elements alone.
    const QByteArray xml = "<worksheet xmlns=\"" + kMain + "\">" +
                           QByteArray("<x>").repeated(depth - 1) +
                           QByteArray("</x>").repeated(depth - 1) +
                           "<sheetData><row><c><v>1</v></c></row></sheetData></worksheet>";
    QCOMPARE(recordsThenError(oneSheetWorkbook(xml), {}), seen);
}

void TestWorkbookReader::placesNameTheSheet_data() {
    QTest::addColumn<QByteArray>("sheetXmlName"); // as the workbook's XML writes it
    QTest::addColumn<int>("line");
    QTest::addColumn<qulonglong>("column");
    QTest::addColumn<QByteArray>("place");

    QTest::newRow("plain") << QByteArray("Sheet1") << 7 << 2ull << QByteArray("Sheet1!C7");
    // For a fault that belongs to no single cell the place is written as a row range.
    QTest::newRow("a whole row") << QByteArray("Sheet1") << 7 << qulonglong(kNoColumn)
                                 << QByteArray("Sheet1!7:7");
    QTest::newRow("not ASCII, the last column")
        << QByteArray("\xE5\xB7\xA5\xE8\xB5\x84") << 1 << 16383ull
        << QByteArray("\xE5\xB7\xA5\xE8\xB5\x84!XFD1");
    // A name that would not read as one word in a formula is put in single quotes. A quote inside
    // it is then doubled, and a name that begins with a digit is quoted too.
    QTest::newRow("a space") << QByteArray("My sheet") << 10 << 26ull
                             << QByteArray("'My sheet'!AA10");
    QTest::newRow("a quote") << QByteArray("It&apos;s") << 1 << 0ull << QByteArray("'It''s'!A1");
    QTest::newRow("a digit first") << QByteArray("2024") << 2 << 701ull << QByteArray("'2024'!ZZ2");
    // Written as a character reference, because a plain tab in an attribute is turned into a space
    // by an XML parser. In the place it is shown as \t, so that the message stays on one line and
    // can be read.
    QTest::newRow("a control character")
        << QByteArray("a&#9;b") << 3 << 702ull << QByteArray("'a\\tb'!AAA3");
    // Not ASCII, and not seen on a terminal.
    QTest::newRow("an ideographic space")
        << QByteArray("\xE5\xB7\xA5\xE8\xB5\x84\xE3\x80\x80") << 1 << 0ull
        << QByteArray("'\xE5\xB7\xA5\xE8\xB5\x84\\u3000'!A1");
}

void TestWorkbookReader::placesNameTheSheet() {
    QFETCH(QByteArray, sheetXmlName);
    QFETCH(int, line);
    QFETCH(qulonglong, column);
    QFETCH(QByteArray, place);
    const QByteArray bytes = oneSheetWorkbook(plainSheet({}), sheetXmlName);
    // No row has been read: the place needs only the sheet's name, which is known once the reader
    // is constructed.
    const WorkbookReader reader(std::string_view(bytes.constData(), bytes.size()), "in.xlsx");
    QCOMPARE(QByteArray::fromStdString(reader.place(line, column)), place);
}

// More rows than the reader parses ahead of what it has handed out: each
// comes once, in order, whatever the batches.
void TestWorkbookReader::manyRowsComeInOrder() {
    // Not a multiple of the batch of 999: twenty batches give 19980 rows, and the last 20 have to
    // come in a shorter one.
    constexpr int kRows = 20000;
    QByteArray rows;
    for (int row = 1; row <= kRows; ++row)
        rows += "<row r=\"" + QByteArray::number(row) + "\"><c r=\"B" + QByteArray::number(row) +
                "\"><v>" + QByteArray::number(row) + "</v></c></row>";
    const QByteArray bytes = oneSheetWorkbook(plainSheet(rows));
    WorkbookReader reader(std::string_view(bytes.constData(), bytes.size()), "in.xlsx");
    long expected = 1;
    SourceRows records;
    for (bool more = true; more;) {
        // Cleared each time, so an index counts within one batch while expected runs on through
        // all of them.
        records.clear();
        more = reader.read(records, 999, std::size_t{1} << 20);
        for (std::size_t i = 0; i < records.size(); ++i, ++expected) {
            QCOMPARE(records.line(i), expected);
            // The cells are in column B, so each record starts with an empty field for A. Each
            // value is its own row number, which shows at once a row that is lost, doubled or
            // moved.
            QCOMPARE(recordCellsText(records, i), ',' + QByteArray::number(expected) + '\n');
        }
    }
    // Catches rows missing at the end, which the checks inside the loop cannot see.
    QCOMPARE(expected, kRows + 1);
}

// Rows of many cells, whose XML the reader's blocks of 64 KiB end inside
// of: every row comes whole, whichever batches it is read in.
void TestWorkbookReader::wideRowsWholeAcrossBlocks() {
    constexpr int kRows = 3000, kColumns = 14;
    QByteArray rows, expected;
    for (int row = 1; row <= kRows; ++row) {
        rows += "<row>";
        QByteArray kinds, line;
        for (int column = 0; column < kColumns; ++column) {
            // Each value tells where it belongs: row 12, column 3 gives 1203, written as the text
            // r1203 because 3 is divisible by 3. With fewer than 100 columns no two cells share a
            // value, so a piece taken from another row cannot go unnoticed. Rows and cells have no
            // references, which makes their places depend on counting.
            const QByteArray value = QByteArray::number(row * 100 + column);
            if (column % 3 == 0) {
                rows += "<c t=\"inlineStr\"><is><t>r" + value + "</t></is></c>";
                kinds += 't';
                line += "r" + value;
            } else {
                rows += "<c><v>" + value + "</v></c>";
                kinds += 'n';
                line += value;
            }
            line += column + 1 < kColumns ? "," : "\n";
        }
        rows += "</row>";
        expected += QByteArray::number(row) + " [" + kinds + "] " + line;
    }
    const QByteArray bytes = oneSheetWorkbook(plainSheet(rows));
    // One record at a time, batches that do not line up with the blocks, and a batch larger than
    // the sheet. A new reader is made for each, since a reader goes through its sheet once; only
    // the batch of 999 reads into records that are kept.
    for (const std::size_t batch : {std::size_t{1}, std::size_t{999}, std::size_t{100000}}) {
        WorkbookReader reader(std::string_view(bytes.constData(), bytes.size()), "in.xlsx");
        QCOMPARE(readAllRecords(reader, batch, batch == 999), expected);
    }
}

// A row of two cells of 600 000 bytes each: a fault of the second cell, and
// the row's fields kept empty; the rows around it as they are.
void TestWorkbookReader::aRowTooLongIsAFault() {
    // One such text fits into the 1048576 bytes of 1 MiB, two make 1200000 and do not. The fault
    // is therefore reported at the second cell, column 1.
    const QByteArray longText(600000, 'x');
    // The long text is stored once, as shared string 0, and string 1 is the short a. The first row
    // has three cells, so the long row comes out three wide, and the last row shows that reading
    // goes on after the fault.
    const QByteArray bytes = zipOf(workbookParts(
        {{"Sheet1",
          plainSheet("<row><c t=\"s\"><v>1</v></c><c t=\"s\"><v>1</v></c><c t=\"s\"><v>1</v></c>"
                     "</row><row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>0</v></c></row>"
                     "<row><c t=\"s\"><v>1</v></c></row>")}},
        "<sst xmlns=\"" + kMain + "\"><si><t>" + longText + "</t></si><si><t>a</t></si></sst>"));
    WorkbookReader reader(std::string_view(bytes.constData(), bytes.size()), "in.xlsx");
    QCOMPARE(readAllRecords(reader, 10, false), QByteArray("1 [ttt] a,a,a\n"
                                                           "2 [tt.] ,,\n"
                                                           "  1: the row is longer than 1 MiB\n"
                                                           "3 [t..] a,,\n"));
}

void TestWorkbookReader::numbersShownAsDatesAreDates_data() {
    QTest::addColumn<int>("numFmtId");
    QTest::addColumn<QByteArray>("code");       // the workbook's own; empty: the built-in one
    QTest::addColumn<QByteArray>("stylesPart"); // where the relationships put it
    QTest::addColumn<bool>("date");

    const QByteArray at = "xl/styles.xml";
    QTest::newRow("built-in 14, the short date") << 14 << QByteArray() << at << true;
    QTest::newRow("built-in 22, a date and a time") << 22 << QByteArray() << at << true;
    QTest::newRow("built-in 31, 年月日") << 31 << QByteArray() << at << true;
    QTest::newRow("built-in 46, time elapsed") << 46 << QByteArray() << at << true;
    QTest::newRow("built-in 2, two decimals") << 2 << QByteArray() << at << false;
    QTest::newRow("built-in 49, text") << 49 << QByteArray() << at << false;
    QTest::newRow("yyyy-mm-dd") << 164 << QByteArray("yyyy-mm-dd") << at << true;
    // The part has to be found through its relationship; a reader that looked only for
    // xl/styles.xml would take these cells for plain numbers.
    QTest::newRow("yyyy-mm-dd, the styles elsewhere")
        << 164 << QByteArray("yyyy-mm-dd") << QByteArray("xl/formats.xml") << true;
    QTest::newRow("年月日 quoted") << 165 << QByteArray("yyyy\"年\"m\"月\"d\"日\"") << at << true;
    // The brackets hold a D as well, but the date comes from the y, m and d outside both brackets
    // and quotes.
    QTest::newRow("Chinese numerals, a locale")
        << 166 << QByteArray("[DBNum1][$-804]yyyy\"年\"m\"月\"d\"日\"") << at << true;
    QTest::newRow("hh:mm:ss") << 167 << QByteArray("hh:mm:ss") << at << true;
    QTest::newRow("[h]:mm") << 168 << QByteArray("[h]:mm") << at << true;
    // The one kind of bracket that does count: elapsed hours, minutes or seconds. Compare [Red]
    // below, whose d means nothing.
    QTest::newRow("[ss] alone, seconds elapsed") << 169 << QByteArray("[ss]") << at << true;
    QTest::newRow("h AM/PM") << 170 << QByteArray("h AM/PM") << at << true;
    QTest::newRow("0.00") << 171 << QByteArray("0.00") << at << false;
    // Letters in quotes are shown as they are, so this is a number with an m before it. The same
    // holds for a letter after a backslash, as in \d0.
    QTest::newRow("\"m\"0, m quoted") << 172 << QByteArray("\"m\"0") << at << false;
    QTest::newRow("@") << 173 << QByteArray("@") << at << false;
    QTest::newRow("#,##0.00") << 174 << QByteArray("#,##0.00") << at << false;
    QTest::newRow("General") << 175 << QByteArray("General") << at << false;
    QTest::newRow("[Red]#,##0, d in brackets") << 176 << QByteArray("[Red]#,##0") << at << false;
    QTest::newRow("\\d0, d escaped") << 177 << QByteArray("\\d0") << at << false;
    QTest::newRow("0.00E+00") << 178 << QByteArray("0.00E+00") << at << false;
    // The sign after an underscore gives a width and the one after an asterisk a fill, so neither
    // is part of the number's code. The semicolons separate sections, and all of them have to be
    // read without finding a date.
    QTest::newRow("_-* #,##0_-, widths and fills")
        << 179 << QByteArray("_-* #,##0_-;-* #,##0_-;_-* \"-\"_-;_-@_-") << at << false;
    // A code the workbook gives for a built-in id goes before the built-in meaning, so 14 is no
    // date here.
    QTest::newRow("the workbook's own code for 14") << 14 << QByteArray("0.00") << at << false;
}

// Of a row of four cells in cell format 1 (whose number format the row
// gives), a number, one typed n, one without a style and a text: the first
// two keep that format, and are dates where it shows a date.
void TestWorkbookReader::numbersShownAsDatesAreDates() {
    QFETCH(int, numFmtId);
    QFETCH(QByteArray, code);
    QFETCH(QByteArray, stylesPart);
    QFETCH(bool, date);
    QList<std::pair<int, QByteArray>> codes;
    // With an empty code the list stays empty, and the id has to be understood as a built-in
    // format.
    if (!code.isEmpty())
        codes.append({numFmtId, code});
    const QByteArray sheet =
        plainSheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c>"
                   "<c r=\"B1\" t=\"inlineStr\"><is><t>b</t></is></c>"
                   "<c r=\"C1\" t=\"inlineStr\"><is><t>c</t></is></c>"
                   "<c r=\"D1\" t=\"inlineStr\"><is><t>d</t></is></c></row>"
                   "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>42064</v></c><c r=\"B2\" s=\"1\" t=\"n\">"
                   "<v>42064.5</v></c><c r=\"C2\"><v>42064</v></c>"
                   "<c r=\"D2\" s=\"1\" t=\"inlineStr\"><is><t>x</t></is></c></row>");
    // Format 0 fills the first place so that s="1" in the sheet points at the format under test.
    const QByteArray bytes =
        zipOf(workbookParts({{"Sheet1", sheet}}, {}, stylesXml(codes, {0, numFmtId}), stylesPart));
    // Described by its code if the workbook gives one and otherwise by its id: [yyyy-mm-dd] or
    // [#14]. It is expected after A2 and B2 even when the format is no date, since the cell keeps
    // its format either way.
    const QByteArray shown =
        " [" + (code.isEmpty() ? "#" + QByteArray::number(numFmtId) : code) + "]";
    WorkbookReader reader(std::string_view(bytes.constData(), bytes.size()), "in.xlsx");
    // Only A2 and B2 change between d and n with the row. C2 has no style and stays a plain
    // number; D2 has the same style as A2 but is a text, which a date format leaves alone.
    QCOMPARE(readAllRecords(reader, 10, false), "1 [tttt] a,b,c,d\n2 [" +
                                                    QByteArray(date ? "ddnt" : "nnnt") + "] 42064" +
                                                    shown + ",42064.5" + shown + ",42064,x\n");
}

// Cell formats that share a number format share its entry, after General's;
// a style beyond the cell formats is General.
void TestWorkbookReader::datesOfManyStyles() {
    QByteArray cells;
    for (int style = 0; style <= 6; ++style)
        cells += "<c s=\"" + QByteArray::number(style == 6 ? 9 : style) + "\"><v>" +
                 QByteArray::number(42064 + style) + "</v></c>";
    const QByteArray bytes = zipOf(
        workbookParts({{"Sheet1", plainSheet("<row>" + cells + "</row><row>" + cells + "</row>")}},
                      {}, stylesXml({{164, "yyyy-mm-dd"}}, {0, 14, 164, 2, 164, 22})));
    saveSeed("dates.xlsx", bytes);
    WorkbookReader reader(std::string_view(bytes.constData(), bytes.size()), "in.xlsx");
    SourceRows records;
    // The loop needs no body: records is not cleared, so both rows gather in it.
    while (reader.read(records, 10, std::size_t{1} << 20)) {
    }
    // General, 14, yyyy-mm-dd, 0.00, yyyy-mm-dd again, 22, and General beyond them.
    const QByteArray row = "[nddnddn] 42064,42065 [#14],42066 [yyyy-mm-dd],42067 [#2],"
                           "42068 [yyyy-mm-dd],42069 [#22],42070\n";
    QCOMPARE(describedRecords(records), "1 " + row + "2 " + row);
    // Five entries for seven cells: General, 14, yyyy-mm-dd, 2 and 22. The two formats with 164
    // share one entry, the style beyond the list uses General's, and the second row adds none.
    QCOMPARE(records.formats.size(), std::size_t{5});
}

void TestWorkbookReader::cellReferences_data() {
    QTest::addColumn<QByteArray>("reference");
    QTest::addColumn<int>("outcome"); // a workbook::Reference
    QTest::addColumn<qulonglong>("column");
    QTest::addColumn<int>("row");

    using workbook::Reference;
    // Kept as plain integers, because the test's columns need a type that Qt's meta-object system
    // knows.
    const int good = static_cast<int>(Reference::Good);
    const int malformed = static_cast<int>(Reference::Malformed);
    const int beyond = static_cast<int>(Reference::BeyondColumns);
    QTest::newRow("A1") << QByteArray("A1") << good << 0ULL << 1;
    QTest::newRow("c7, lower case") << QByteArray("c7") << good << 2ULL << 7;
    QTest::newRow("AA10") << QByteArray("AA10") << good << 26ULL << 10;
    QTest::newRow("XFD1048576, the last cell")
        << QByteArray("XFD1048576") << good << 16383ULL << 1048576;
    // For an outcome other than Good the column and row are fillers, which cellReferences does not
    // compare.
    QTest::newRow("XFE1, past the last column") << QByteArray("XFE1") << beyond << 0ULL << 0;
    // Far more letters than a 64-bit column number could take; the parser has to stop counting and
    // must not wrap round to a valid column.
    QTest::newRow("many letters") << QByteArray("AAAAAAAAAAAAAAAAAAAAAAAA1") << beyond << 0ULL << 0;
    // Past the last row there is no outcome of its own, as there is for columns: the reference
    // counts as malformed.
    QTest::newRow("A1048577, past the last row")
        << QByteArray("A1048577") << malformed << 0ULL << 0;
    QTest::newRow("many digits") << QByteArray("A99999999999999999999999") << malformed << 0ULL
                                 << 0;
    QTest::newRow("A0") << QByteArray("A0") << malformed << 0ULL << 0;
    QTest::newRow("A01, a zero first") << QByteArray("A01") << malformed << 0ULL << 0;
    // A sign is refused although common number parsers take one; without that, A-1 would give a
    // negative row.
    QTest::newRow("A+1") << QByteArray("A+1") << malformed << 0ULL << 0;
    QTest::newRow("A-1") << QByteArray("A-1") << malformed << 0ULL << 0;
    QTest::newRow("A1x, after the digits") << QByteArray("A1x") << malformed << 0ULL << 0;
    QTest::newRow("A 1") << QByteArray("A 1") << malformed << 0ULL << 0;
    QTest::newRow("no letters") << QByteArray("17") << malformed << 0ULL << 0;
    QTest::newRow("no digits") << QByteArray("AB") << malformed << 0ULL << 0;
    QTest::newRow("empty") << QByteArray() << malformed << 0ULL << 0;
    // In UTF-8 this letter is two bytes, neither of them from A to Z.
    QTest::newRow("a letter not ASCII") << QByteArray("Ä1") << malformed << 0ULL << 0;
}

// A cell's reference as a sheet's XML writes it, read by hand.
void TestWorkbookReader::cellReferences() {
    QFETCH(QByteArray, reference);
    QFETCH(int, outcome);
    QFETCH(qulonglong, column);
    QFETCH(int, row);
    std::size_t foundColumn = 0;
    long foundRow = 0;
    const workbook::Reference found = workbook::parseReference(
        std::string_view(reference.constData(), reference.size()), foundColumn, foundRow);
    QCOMPARE(static_cast<int>(found), outcome);
    // The outputs are compared only for a good reference, so nothing is promised here about what
    // they hold after a failure.
    if (found == workbook::Reference::Good) {
        QCOMPARE(foundColumn, column);
        QCOMPARE(foundRow, row);
    }
}

namespace {

// The CRC-32 that the archive holds for the part `name`, in its local and
// its central header, made wrong.
QByteArray withCrcDamaged(QByteArray bytes, const QByteArray &name) {
    // Zip headers store numbers with the low byte first. The casts keep a byte above 127 from
    // becoming negative; the bytes 24 and 0 give 24, the length of xl/worksheets/sheet1.xml.
    const auto little16 = [&](qsizetype at) {
        return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                           << 8;
    };
    int damaged = 0;
    // Looks at every offset instead of following the archive's directory. The bound of 46, the
    // fixed length of a central header, keeps the field reads inside the array.
    for (qsizetype at = 0; at + 46 <= bytes.size(); ++at) {
        const QByteArray signature = bytes.mid(at, 4);
        // A local header: its CRC at 14, its name at 30; a central one: at 16, at 46.
        const bool local = signature == QByteArray("PK\x03\x04");
        if (!local && signature != QByteArray("PK\x01\x02"))
            continue;
        const qsizetype nameAt = at + (local ? 30 : 46);
        // The stored name length is compared as well as the name, so a part whose name only begins
        // the same way is not taken. It also makes a chance signature inside compressed data very
        // unlikely to pass.
        if (little16(at + (local ? 26 : 28)) != name.size() ||
            bytes.mid(nameAt, name.size()) != name)
            continue;
        // An exclusive or with a value that is not zero always changes the byte, whatever the CRC
        // is. The data stay whole, so every row can still be inflated and parsed.
        bytes[at + (local ? 14 : 16)] = static_cast<char>(bytes[at + (local ? 14 : 16)] ^ 0x5A);
        ++damaged;
    }
    // Exactly one local and one central header have to be found; any other count would leave the
    // test checking something else.
    if (damaged != 2)
        qFatal("the part %s has no CRC to damage", name.constData());
    return bytes;
}

// The thread runs on the first CPU it may use while it lives.
class OnOneCpu {
  public:
    // The old mask is saved first for the destructor. The one CPU is picked from that mask,
    // because CPU 0 may be closed to this process. A first argument of 0 means the calling thread,
    // and threads it starts while this object lives inherit the mask.
    OnOneCpu() {
        ::sched_getaffinity(0, sizeof cpus_, &cpus_);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &cpus_)) {
                CPU_SET(cpu, &one);
                break;
            }
        ::sched_setaffinity(0, sizeof one, &one);
    }
    // Gives the thread its old mask back, so that later tests are not held to one CPU.
    ~OnOneCpu() { ::sched_setaffinity(0, sizeof cpus_, &cpus_); }
    // A copy would set the old mask a second time, and perhaps while the first object is still
    // meant to hold the thread to one CPU.
    OnOneCpu(const OnOneCpu &) = delete;
    OnOneCpu &operator=(const OnOneCpu &) = delete;

  private:
    cpu_set_t cpus_;
};

} // namespace

void TestWorkbookReader::aDamagedSheetAfterItsRows_data() {
    QTest::addColumn<bool>("oneCpu");
    QTest::newRow("inflated as it is parsed, on one CPU") << true;
    // On a machine with a single usable CPU this row runs under the same condition as the one
    // before.
    QTest::newRow("inflated apart, where more than one CPU may be used") << false;
}

// A sheet of many blocks whose stored CRC-32 is wrong, which shows only at
// its end: every row, then the archive's error, whether it is inflated on
// the reading thread or on one of its own.
void TestWorkbookReader::aDamagedSheetAfterItsRows() {
    QFETCH(bool, oneCpu);
    constexpr int kRows = 30000;
    QByteArray rows, expected;
    for (int row = 1; row <= kRows; ++row) {
        const QByteArray number = QByteArray::number(row);
        rows +=
            "<row r=\"" + number + "\"><c r=\"A" + number + "\"><v>" + number + "</v></c></row>";
        expected += number + " [n] " + number + "\n";
    }
    // Guards the test itself: the rows come to about 1.5 MB against the 1 MiB asked for. If the
    // sheet fitted into one block, the damage would show before rows had been handed over block by
    // block.
    QVERIFY(rows.size() > 4 * (qsizetype{256} << 10)); // blocks of the inflater
    const QByteArray bytes =
        withCrcDamaged(oneSheetWorkbook(plainSheet(rows)), "xl/worksheets/sheet1.xml");
    // Optional, so that the thread is pinned in one of the two rows only. It is set before the
    // reader is constructed and undone when the test returns, also when the comparison fails.
    std::optional<OnOneCpu> pinned;
    if (oneCpu)
        pinned.emplace();
    // All 30000 records must stand before the message: the CRC can be checked only once the last
    // byte is inflated, and rows already parsed are not to be lost to it.
    QCOMPARE(recordsThenError(bytes, {}),
             expected + "in.xlsx: xl/worksheets/sheet1.xml: CRC error");
}

QTEST_APPLESS_MAIN(TestWorkbookReader)
#include "tst_workbook_reader.moc"
