// The plan written as a workbook, opened again and its sheet read back from
// the XML: the kinds and values of the cells, their number formats, the
// header's looks, the columns' widths, and the limits of a sheet.
#include "payroll/input/csv_fields.h"
#include "payroll/input/csv_reader.h"
#include "payroll/input/workbook_reader.h"
#include "payroll/output/workbook_writer.h"
#include "payroll/plan/cell_amounts.h"
#include "payroll/text/ascii.h"
#include "payroll/text/errors.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <charconv>
#include <cmath>
#include <expat.h>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zip.h>

using namespace tovanic::payroll;

class TestWorkbookWriter : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cellsKeepTheirKinds_data();
    void cellsKeepTheirKinds();
    void numbersOfSeventeenDigits();
    void datesKeepTheirFormats_data();
    void datesKeepTheirFormats();
    void numbersKeepTheirFormats_data();
    void numbersKeepTheirFormats();
    void headerBoldFrozenAndColumnsWide();
    void pipeGetsTheFileBytesAndNothingStays();
    void textsLongerThanACell_data();
    void textsLongerThanACell();
    void moreRowsThanASheet();
    void sheetNames_data();
    void sheetNames();
    void textsXmlCannotHoldComeBack_data();
    void textsXmlCannotHoldComeBack();
    void rowsAboveTheHeaderKeepTheirFormats();
    // Last: every workbook the functions before wrote.
    void everyWorkbookReadsWhole();

  private:
    QTemporaryDir temporaries_; // TMPDIR for the writer, to be left empty
};

namespace {

constexpr std::string_view kShortPlan[] = {"月薪", "多一分月数", "节税"};
constexpr char kHeader[] = "工号,姓名,待发薪金,剩余月份数,月薪,多一分月数,节税\n";

constexpr std::size_t kShortInputColumns = 4;

// The fields of CSV lines, a vector of them a line.
std::vector<std::vector<std::string>> fieldsOf(std::string_view lines, char separator) {
    // A mark of our own, for the reader skips one at the start of its input,
    // and a first cell may well start with one.
    const std::string marked = "\xEF\xBB\xBF" + std::string(lines);
    MemorySource source(marked);
    CsvReader reader(source);
    SourceRows records;
    while (reader.read(records, 1000, std::size_t{1} << 20)) {
    }
    CsvFields fields;
    fields.setSeparator(separator);
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < records.size(); ++i) {
        fields.parse(records.record(i), records.line(i));
        rows.emplace_back();
        for (std::size_t k = 0; k < fields.fieldCount(); ++k)
            rows.back().emplace_back(fields.field(k));
    }
    return rows;
}

// A layout of the input's columns of the header line (the first
// `inputColumns` of its fields), of which 待发薪金 and 剩余月份数 are read
// as numbers, and the short plan.
PlanLayout shortLayout(std::string_view header = kHeader, char separator = ',',
                       std::size_t inputColumns = kShortInputColumns) {
    PlanLayout layout;
    layout.separator = separator;
    std::vector<std::string> names = fieldsOf(header, separator).at(0);
    names.resize(inputColumns);
    layout.header = names;
    layout.numberColumns = {3, 2};
    if (inputColumns == kShortInputColumns)
        layout.planColumns = kShortPlan;
    return layout;
}

struct Batch {
    std::string lines;
    std::string kinds;
};

// A cell of the kind its letter says (t text, n number, b truth value, .
// empty; a text file's field without one), kept as a worker keeps it; a
// number or a truth value that its text is not stays text.
void addCell(PlannedRows &rows, std::string_view text, char kind) {
    const auto add = [&](CellKind cellKind, double number = 0, std::string_view kept = {}) {
        rows.addCell({cellKind, kept, number});
    };
    double number = 0;
    const std::string_view trimmedText = trimmed(text);
    const auto [end, error] =
        std::from_chars(trimmedText.data(), trimmedText.data() + trimmedText.size(), number);
    const bool isNumber = error == std::errc() && end == trimmedText.data() + trimmedText.size() &&
                          std::isfinite(number);
    if (kind == '.')
        add(CellKind::Empty);
    else if (kind == 'n' && isNumber)
        add(CellKind::Number, number);
    else if (kind == 'b' && (text == "TRUE" || text == "FALSE"))
        add(CellKind::Truth, text == "TRUE" ? 1 : 0);
    else if (kind == '\0')
        add(CellKind::Field, 0, text);
    else
        add(CellKind::Text, 0, text);
}

// The rows of CSV lines as a worker hands them to the writer: of each line,
// the layout's input columns are the input's cells, of the kinds given (a
// line of letters a row) or a text file's fields where none are; the fields
// after them are the plan's values: nothing, a count in 多一分月数's place
// (the second), cents in the others.
PlannedRows plannedRows(const PlanLayout &layout, const Batch &batch) {
    PlannedRows rows;
    const std::vector<std::vector<std::string>> lines = fieldsOf(batch.lines, layout.separator);
    const std::vector<std::vector<std::string>> kinds = fieldsOf(batch.kinds, ',');
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const std::vector<std::string> &fields = lines[row];
        const std::string letters = row < kinds.size() ? kinds[row].at(0) : std::string();
        for (std::size_t k = 0; k < layout.header.size(); ++k)
            addCell(rows, fields.at(k), k < letters.size() ? letters[k] : '\0');
        for (std::size_t k = 0; k < layout.planColumns.size(); ++k) {
            const std::string &text = fields.at(layout.header.size() + k);
            Cents cents = 0;
            if (text.empty())
                rows.values.push_back({});
            else if (k == 1)
                rows.values.push_back(PlanValue::count(std::stoi(text)));
            else if (readCents(text, cents) == AmountError::None)
                rows.values.push_back(PlanValue::cents(cents));
            else if (text.starts_with('-') && readCents(text.substr(1), cents) == AmountError::None)
                rows.values.push_back(PlanValue::cents(-cents));
            else
                qFatal("not cents: %s", text.c_str());
        }
        ++rows.rows;
    }
    return rows;
}

void writeTo(int fd, const PlanLayout &layout, const std::vector<Batch> &batches,
             const std::string &sheetName = "Sheet1") {
    WorkbookOutput output(fd, "out.xlsx", sheetName);
    output.begin(layout);
    for (const Batch &batch : batches)
        output.write(plannedRows(layout, batch));
    output.finish();
}

// The workbooks the tests wrote, for everyWorkbookReadsWhole.
std::vector<QByteArray> &writtenWorkbooks() {
    static std::vector<QByteArray> written;
    return written;
}

QByteArray kept(const QByteArray &workbook) {
    writtenWorkbooks().push_back(workbook);
    return workbook;
}

QByteArray workbookOf(const PlanLayout &layout, const std::vector<Batch> &batches,
                      const std::string &sheetName = "Sheet1") {
    QTemporaryFile file;
    if (!file.open())
        return {};
    writeTo(file.handle(), layout, batches, sheetName);
    file.seek(0);
    return kept(file.readAll());
}

QByteArray entry(const QByteArray &workbook, const char *name) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(
        workbook.constData(), static_cast<zip_uint64_t>(workbook.size()), 0, &error);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    QByteArray bytes;
    if (!archive) {
        zip_source_free(source);
        zip_error_fini(&error);
        return bytes;
    }
    if (zip_file_t *file = zip_fopen(archive, name, 0)) {
        char buffer[1 << 14];
        for (zip_int64_t got; (got = zip_fread(file, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<qsizetype>(got));
        zip_fclose(file);
    }
    zip_close(archive);
    zip_error_fini(&error);
    return bytes;
}

QStringList entryNames(const QByteArray &workbook) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(
        workbook.constData(), static_cast<zip_uint64_t>(workbook.size()), 0, &error);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    QStringList names;
    if (!archive) {
        zip_source_free(source);
        zip_error_fini(&error);
        return names;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names << QString::fromUtf8(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
    zip_close(archive);
    zip_error_fini(&error);
    return names;
}

// The elements of an XML text, each handed over with its attributes; the
// text of an element, when it ends.
class XmlWalk {
  public:
    virtual ~XmlWalk() = default;
    bool parse(const QByteArray &xml) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &XmlWalk::started, &XmlWalk::ended);
        XML_SetCharacterDataHandler(parser, [](void *walk, const XML_Char *text, int length) {
            static_cast<XmlWalk *>(walk)->text_.append(text, static_cast<std::size_t>(length));
        });
        const bool parsed =
            XML_Parse(parser, xml.constData(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
        XML_ParserFree(parser);
        return parsed;
    }

  protected:
    virtual void start(std::string_view name,
                       const std::map<std::string, std::string> &attributes) = 0;
    virtual void end(std::string_view name, const std::string &text) = 0;

  private:
    static void started(void *walk, const XML_Char *name, const XML_Char **attributes) {
        std::map<std::string, std::string> named;
        for (; *attributes; attributes += 2)
            named[attributes[0]] = attributes[1];
        static_cast<XmlWalk *>(walk)->text_.clear();
        static_cast<XmlWalk *>(walk)->start(name, named);
    }
    static void ended(void *walk, const XML_Char *name) {
        auto *self = static_cast<XmlWalk *>(walk);
        self->end(name, self->text_);
        self->text_.clear();
    }
    std::string text_;
};

// Of styles.xml: whether each cell format is bold, and its number format.
struct Styles : XmlWalk {
    std::map<std::string, std::string> formats = {{"0", "General"}, {"1", "0"}, {"2", "0.00"}};
    std::vector<bool> boldFonts;
    std::vector<std::pair<std::string, std::size_t>> cellFormats; // number format, font
    bool inCellFormats = false;

    void start(std::string_view name, const std::map<std::string, std::string> &a) override {
        if (name == "numFmt")
            formats[a.at("numFmtId")] = a.at("formatCode");
        else if (name == "font")
            boldFonts.push_back(false);
        else if (name == "b" && !boldFonts.empty())
            boldFonts.back() = true;
        else if (name == "cellXfs")
            inCellFormats = true;
        else if (name == "xf" && inCellFormats)
            cellFormats.emplace_back(a.count("numFmtId") ? a.at("numFmtId") : "0",
                                     a.count("fontId") ? std::stoul(a.at("fontId")) : 0);
    }
    void end(std::string_view name, const std::string &) override {
        if (name == "cellXfs")
            inCellFormats = false;
    }
};

// A text as a spreadsheet reads it: _xHHHH_ is the character HHHH (only
// those below U+0080, and the non-characters U+FFFE and U+FFFF, are written
// so here).
std::string unescaped(const std::string &text) {
    std::string read;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned point = 0;
        if (text.compare(i, 2, "_x") == 0 && i + 6 < text.size() && text[i + 6] == '_' &&
            std::from_chars(text.data() + i + 2, text.data() + i + 6, point, 16).ptr ==
                text.data() + i + 6 &&
            (point < 0x80 || point == 0xFFFE || point == 0xFFFF)) {
            if (point < 0x80)
                read += static_cast<char>(point);
            else
                read += point == 0xFFFE ? "\xEF\xBF\xBE" : "\xEF\xBF\xBF";
            i += 6;
        } else {
            read += text[i];
        }
    }
    return read;
}

// Of a sheet's XML: each cell that is there as "*" (bold) and KIND:VALUE,
// a number's value as its shortest text and with its format when it has
// one ("n:12.5 [0.00]", "n:42064 [#14]" for a built-in one); the widths of the columns, the frozen
// pane.
struct Sheet : XmlWalk {
    const Styles &styles;
    std::map<int, std::map<std::string, std::string>> rows; // row, column letters, cell
    std::vector<std::string> widths;                        // "FIRST-LAST:WIDTH"
    std::string pane;
    std::string ref, type, style, value;

    explicit Sheet(const Styles &styles) : styles(styles) {}

    void start(std::string_view name, const std::map<std::string, std::string> &a) override {
        if (name == "c") {
            ref = a.at("r");
            type = a.count("t") ? a.at("t") : "n";
            style = a.count("s") ? a.at("s") : "0";
            value.clear();
        } else if (name == "col") {
            // The library writes a width w as that of its pixels, 7 a
            // character and 5 of margin; back to characters.
            const double written = std::stod(a.at("width"));
            widths.push_back(a.at("min") + "-" + a.at("max") + ":" +
                             std::to_string(std::lround(written - 5.0 / 7)));
        } else if (name == "pane") {
            for (const auto &[key, attribute] : a)
                pane += key + "=" + attribute + " ";
        }
    }
    void end(std::string_view name, const std::string &text) override {
        if (name == "v" || name == "t")
            value = text;
        if (name != "c")
            return;
        const auto &[format, font] = styles.cellFormats.at(std::stoul(style));
        std::string cell = font < styles.boldFonts.size() && styles.boldFonts[font] ? "*" : "";
        if (type == "n") {
            double number = 0;
            std::from_chars(value.data(), value.data() + value.size(), number);
            char shortest[32];
            cell +=
                "n:" + std::string(shortest, std::to_chars(shortest, shortest + 32, number).ptr);
            // A built-in format that styles.xml does not spell out as its id.
            const auto code = styles.formats.find(format);
            const std::string shown = code == styles.formats.end() ? "#" + format : code->second;
            if (shown != "General")
                cell += " [" + shown + "]";
        } else {
            cell += (type == "inlineStr" ? "t:" : type + ":") + unescaped(value);
        }
        const std::size_t digits = ref.find_first_of("0123456789");
        rows[std::stoi(ref.substr(digits))][ref.substr(0, digits)] = cell;
    }
};

struct ReadBack {
    Styles styles;
    Sheet sheet{styles};
    bool read(const QByteArray &workbook) {
        return styles.parse(entry(workbook, "xl/styles.xml")) &&
               sheet.parse(entry(workbook, "xl/worksheets/sheet1.xml"));
    }
    // The cells of the rows from `first` on: "A2=t:x;C2=n:1|A3=..." (rows by '|').
    QString cellsFrom(int first) const {
        QStringList rowTexts;
        for (const auto &[row, cells] : sheet.rows) {
            if (row < first)
                continue;
            QStringList cellTexts;
            for (const auto &[column, cell] : cells)
                cellTexts << QString::fromStdString(column + std::to_string(row) + "=" + cell);
            rowTexts << cellTexts.join(';');
        }
        return rowTexts.join('|');
    }
};

// A part that is XML at all: well-formed, its characters XML's.
struct WellFormed : XmlWalk {
    void start(std::string_view, const std::map<std::string, std::string> &) override {}
    void end(std::string_view, const std::string &) override {}
};

// The column of a cell's letters, 0 first.
std::size_t columnOf(std::string_view letters) {
    std::size_t number = 0;
    for (const char letter : letters)
        number = number * 26 + static_cast<std::size_t>(letter - 'A' + 1);
    return number - 1;
}

// Of a sheet: whether its rows come in order, each cell in its row and after
// the cell before it, and the range of its cells as its dimension says it.
struct SheetOrder : XmlWalk {
    std::string dimension, range, fault;
    long row = 0;
    std::size_t column = 0;
    long top = 0, bottom = 0;
    std::size_t left = 0, right = 0;
    bool any = false;

    void start(std::string_view name, const std::map<std::string, std::string> &a) override {
        if (name == "dimension") {
            dimension = a.at("ref");
        } else if (name == "row") {
            const long number = std::stol(a.at("r"));
            if (number <= row)
                fault += "row " + std::to_string(number) + " after " + std::to_string(row) + "; ";
            row = number;
            column = 0;
        } else if (name == "c") {
            const std::string ref = a.at("r");
            const std::size_t digits = ref.find_first_of("0123456789");
            const std::size_t at = columnOf(std::string_view(ref).substr(0, digits)) + 1;
            if (std::stol(ref.substr(digits)) != row || at <= column)
                fault += "cell " + ref + " in row " + std::to_string(row) + "; ";
            column = at;
            top = any ? top : row;
            bottom = row;
            left = any ? std::min(left, at - 1) : at - 1;
            right = any ? std::max(right, at - 1) : at - 1;
            any = true;
        }
    }
    void end(std::string_view name, const std::string &) override {
        if (name != "worksheet")
            return;
        const auto letters = [](std::size_t column) {
            std::string text;
            for (std::size_t rest = column + 1; rest > 0; rest = (rest - 1) / 26)
                text.insert(text.begin(), static_cast<char>('A' + (rest - 1) % 26));
            return text;
        };
        range = !any ? "A1"
                     : letters(left) + std::to_string(top) +
                           (top == bottom && left == right
                                ? ""
                                : ":" + letters(right) + std::to_string(bottom));
    }
};

QStringList leftIn(const QTemporaryDir &directory) {
    return QDir(directory.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

void TestWorkbookWriter::initTestCase() {
    QVERIFY(temporaries_.isValid());
    qputenv("TMPDIR", QFile::encodeName(temporaries_.path()));
}

void TestWorkbookWriter::cellsKeepTheirKinds_data() {
    QTest::addColumn<char>("separator");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QByteArray>("kinds");
    QTest::addColumn<QString>("cells");

    QTest::newRow("kinds of a workbook")
        << ','
        << QByteArray("00012,张三,1234.567890123456,3,8000.00,2,12.50\n"
                      "\"a,\"\"b\"\"\nc\",,TRUE,2,,,\n")
        << QByteArray("ttnn\nt.bn\n")
        << "A2=t:00012;B2=t:张三;C2=n:1234.567890123456;D2=n:3;E2=n:8000 [0.00];F2=n:2 [0];"
           "G2=n:12.5 [0.00]|A3=t:a,\"b\"\nc;C3=b:1;D3=n:2";
    QTest::newRow("no kinds: the plan's input columns are numbers")
        << ',' << QByteArray("00012,007, 8000.5 ,3x,0.10,0,-1.00\n,x,1e3,inf,,,\n") << QByteArray()
        << "A2=t:00012;B2=t:007;C2=n:8000.5;D2=t:3x;E2=n:0.1 [0.00];F2=n:0 [0];G2=n:-1 [0.00]|"
           "B3=t:x;C3=n:1000;D3=t:inf";
    QTest::newRow("a number kind on text that is none stays text")
        << ',' << QByteArray("1,2,abc,MAYBE,1.00,1,1.00\n") << QByteArray("nnnb\n")
        << "A2=n:1;B2=n:2;C2=t:abc;D2=t:MAYBE;E2=n:1 [0.00];F2=n:1 [0];G2=n:1 [0.00]";
    QTest::newRow("controls and what looks like their escapes")
        << ',' << QByteArray("a\x01b,_x0041_,1,1,,,\n") << QByteArray("tttt\n")
        << "A2=t:a\x01b;B2=t:_x0041_;C2=t:1;D2=t:1";
    // XML has no U+FFFE or U+FFFF: written raw, the sheet would not parse.
    QTest::newRow("the non-characters U+FFFE and U+FFFF")
        << ',' << QByteArray("\xE4\xB9\x99\xEF\xBF\xBE,\xEF\xBF\xBFx,1,1,,,\n")
        << QByteArray("tttt\n") << "A2=t:\xE4\xB9\x99\xEF\xBF\xBE;B2=t:\xEF\xBF\xBFx;C2=t:1;D2=t:1";
    QTest::newRow("semicolons")
        << ';' << QByteArray("a,b;\"c;d\";5;6;7.25;0;0.00\n") << QByteArray()
        << "A2=t:a,b;B2=t:c;d;C2=n:5;D2=n:6;E2=n:7.25 [0.00];F2=n:0 [0];G2=n:0 [0.00]";
    QTest::newRow("a first cell that starts with a byte-order mark")
        << ',' << QByteArray("\xEF\xBB\xBFx,y,1,1,1.00,1,1.00\n") << QByteArray("tttt\n")
        << "A2=t:\xEF\xBB\xBFx;B2=t:y;C2=t:1;D2=t:1;E2=n:1 [0.00];F2=n:1 [0];G2=n:1 [0.00]";
}

void TestWorkbookWriter::cellsKeepTheirKinds() {
    QFETCH(char, separator);
    QFETCH(QByteArray, lines);
    QFETCH(QByteArray, kinds);
    QFETCH(QString, cells);

    std::string header = kHeader;
    std::replace(header.begin(), header.end(), ',', separator);
    // Each row in a write of its own, and all of them in one.
    const std::vector<Batch> together = {{lines.toStdString(), kinds.toStdString()}};
    std::vector<Batch> apart;
    const QList<QByteArray> kindLines = kinds.split('\n');
    qsizetype row = 0;
    for (qsizetype begin = 0, end; begin < lines.size(); begin = end, ++row) {
        // The rows end at line feeds outside quotes.
        bool quoted = false;
        for (end = begin; end < lines.size() && (quoted || lines[end] != '\n'); ++end)
            quoted ^= lines[end] == '"';
        ++end;
        apart.push_back({lines.mid(begin, end - begin).toStdString(),
                         kinds.isEmpty() ? std::string() : (kindLines[row] + '\n').toStdString()});
    }
    for (const auto &batches : {together, apart}) {
        ReadBack back;
        QVERIFY(back.read(workbookOf(shortLayout(header, separator), batches)));
        QCOMPARE(back.cellsFrom(2), cells);
    }
}

// A number that needs 17 significant digits comes back as itself, not as
// its neighbour of 16.
void TestWorkbookWriter::numbersOfSeventeenDigits() {
    ReadBack back;
    QVERIFY(back.read(workbookOf(shortLayout(), {{"x,y,0.30000000000000004,1,,,\n", "ttnn\n"}})));
    QCOMPARE(back.sheet.rows[2]["C"], std::string("n:0.30000000000000004"));
}

void TestWorkbookWriter::datesKeepTheirFormats_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("code"); // empty: the built-in format `id`
    QTest::addColumn<QString>("cells");   // A2, the date in that format, and B2 in format 14
    QTest::addColumn<QString>("width");   // of column A, two more than its date's

    QTest::newRow("built-in 14") << 14 << QByteArray() << "A2=n:42064 [#14];B2=n:42064.75 [#14]"
                                 << "1-1:12"; // 2015/3/1
    QTest::newRow("built-in 31, 年月日")
        << 31 << QByteArray() << "A2=n:42064 [#31];B2=n:42064.75 [#14]"
        << "1-1:16"; // 2015年03月01日 at its widest
    QTest::newRow("yyyy-mm-dd") << 164 << QByteArray("yyyy-mm-dd")
                                << "A2=n:42064 [yyyy-mm-dd];B2=n:42064.75 [#14]"
                                << "1-1:12"; // 2015-03-01
    QTest::newRow("年月日 quoted") << 165 << QByteArray("yyyy\"年\"m\"月\"d\"日\"")
                                   << "A2=n:42064 [yyyy\"年\"m\"月\"d\"日\"];B2=n:42064.75 [#14]"
                                   << "1-1:16"; // 2015年03月01日
    QTest::newRow("hh:mm:ss") << 166 << QByteArray("hh:mm:ss")
                              << "A2=n:42064 [hh:mm:ss];B2=n:42064.75 [#14]"
                              << "1-1:10"; // 00:00:00
    // A code longer than the library keeps (127 bytes): the number as it is,
    // 42064.00 wide.
    const QByteArray longCode = "yyyy-mm-dd\"" + QByteArray(120, 'x') + "\"";
    QTest::newRow("a code too long to write") << 167 << longCode << "A2=n:42064;B2=n:42064.75 [#14]"
                                              << "1-1:10";
}

// Dates written with the number formats they came with, and read back as
// the same dates in the same formats.
void TestWorkbookWriter::datesKeepTheirFormats() {
    QFETCH(int, id);
    QFETCH(QByteArray, code);
    QFETCH(QString, cells);
    QFETCH(QString, width);
    const std::vector<NumberFormat> formats = {{id, code.toStdString()}, {14, {}}};
    PlannedRows rows;
    rows.formats = formats;
    rows.rows = 1;
    rows.cells.push_back({CellKind::Date, 0, 0, 42064, 0});
    rows.cells.push_back({CellKind::Date, 0, 0, 42064.75, 1});
    QTemporaryFile file;
    QVERIFY(file.open());
    WorkbookOutput output(file.handle(), "out.xlsx");
    output.begin(shortLayout("a,b\n", ',', 2));
    output.write(rows);
    output.finish();
    file.seek(0);
    const QByteArray workbook = kept(file.readAll());

    ReadBack back;
    QVERIFY(back.read(workbook));
    QCOMPARE(back.cellsFrom(2), cells);
    QCOMPARE(QString::fromStdString(back.sheet.widths.at(0)), width);

    const bool written = code.size() < 128;
    WorkbookReader reader(std::string_view(workbook.constData(), workbook.size()), "out.xlsx");
    SourceRows records;
    while (reader.read(records, 10, std::size_t{1} << 20)) {
    }
    QCOMPARE(records.size(), std::size_t{2});
    const std::span<const StoredCell> dates = records.cellsOf(1);
    QCOMPARE(dates.size(), std::size_t{2});
    QCOMPARE(dates[0].kind, written ? CellKind::Date : CellKind::Number);
    if (written)
        QCOMPARE(records.formats[dates[0].format].code, code.toStdString());
    QCOMPARE(dates[1].kind, CellKind::Date);
    QCOMPARE(records.formats[dates[1].format], (NumberFormat{14, {}}));
}

void TestWorkbookWriter::numbersKeepTheirFormats_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("code"); // empty: the built-in format `id`
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("cells"); // A2, the number in that format, and B2, 12.5 in General
    QTest::addColumn<QString>("width"); // of column A, two more than it shows, 8 at least

    QTest::newRow("00000") << 164 << QByteArray("00000") << 12.0 << "A2=n:12 [00000];B2=n:12.5"
                           << "1-1:8"; // 00012
    QTest::newRow("built-in 10, 0.00%")
        << 10 << QByteArray() << 1234.5678 << "A2=n:1234.5678 [#10];B2=n:12.5"
        << "1-1:12"; // 123456.78%
    QTest::newRow("built-in 4, #,##0.00")
        << 4 << QByteArray() << 1234567.891 << "A2=n:1234567.891 [#4];B2=n:12.5"
        << "1-1:12"; // 1234567.89
    QTest::newRow("0.00\"元\"") << 165 << QByteArray("0.00\"元\"") << 123456.0
                                << "A2=n:123456 [0.00\"元\"];B2=n:12.5"
                                << "1-1:13"; // 123456.00元, 元 two wide
    // A code longer than the library keeps (127 bytes): General, as wide as
    // the number with two decimals (12.00).
    const QByteArray longCode = "0\"" + QByteArray(125, 'x') + "\"";
    QTest::newRow("a code too long to write") << 166 << longCode << 12.0 << "A2=n:12;B2=n:12.5"
                                              << "1-1:8";
    QTest::newRow("a built-in id that none is")
        << 300 << QByteArray() << 12.0 << "A2=n:12;B2=n:12.5"
        << "1-1:8";
}

// Numbers written with the number formats they came with, as wide as they
// show in them, and read back as numbers in the same formats.
void TestWorkbookWriter::numbersKeepTheirFormats() {
    QFETCH(int, id);
    QFETCH(QByteArray, code);
    QFETCH(double, number);
    QFETCH(QString, cells);
    QFETCH(QString, width);
    const std::vector<NumberFormat> formats = {{}, {id, code.toStdString()}};
    PlannedRows rows;
    rows.formats = formats;
    rows.rows = 1;
    rows.cells.push_back({CellKind::Number, 0, 0, number, 1});
    rows.cells.push_back({CellKind::Number, 0, 0, 12.5, 0});
    QTemporaryFile file;
    QVERIFY(file.open());
    WorkbookOutput output(file.handle(), "out.xlsx");
    output.begin(shortLayout("a,b\n", ',', 2));
    output.write(rows);
    output.finish();
    file.seek(0);
    const QByteArray workbook = kept(file.readAll());

    ReadBack back;
    QVERIFY(back.read(workbook));
    QCOMPARE(back.cellsFrom(2), cells);
    QCOMPARE(QString::fromStdString(back.sheet.widths.at(0)), width);

    WorkbookReader reader(std::string_view(workbook.constData(), workbook.size()), "out.xlsx");
    SourceRows records;
    while (reader.read(records, 10, std::size_t{1} << 20)) {
    }
    QCOMPARE(records.size(), std::size_t{2});
    const std::span<const StoredCell> numbers = records.cellsOf(1);
    QCOMPARE(numbers.size(), std::size_t{2});
    QCOMPARE(numbers[0].kind, CellKind::Number);
    QCOMPARE(numbers[0].number, number);
    // The library numbers the codes of its own from 164.
    const NumberFormat &kept = records.formats[numbers[0].format];
    if (!cells.section(';', 0, 0).contains(" ["))
        QCOMPARE(numbers[0].format, std::uint32_t{0});
    else if (code.isEmpty())
        QCOMPARE(kept, NumberFormat(id, {}));
    else
        QCOMPARE(kept.code, code.toStdString());
    QCOMPARE(numbers[1].kind, CellKind::Number);
    QCOMPARE(numbers[1].format, std::uint32_t{0});
}

void TestWorkbookWriter::headerBoldFrozenAndColumnsWide() {
    const std::string wide(70, 'w');
    const QByteArray workbook =
        workbookOf(shortLayout("工号,姓名,待发薪金,剩余月份数,月薪,多一分月数,节税\n"),
                   {{"00012,张三丰," + wide + ",3,123456.78,2,12.50\n", "tttn\n"}}, "2024/12");
    ReadBack back;
    QVERIFY(back.read(workbook));
    QCOMPARE(back.cellsFrom(1).section('|', 0, 0),
             "A1=*t:工号;B1=*t:姓名;C1=*t:待发薪金;D1=*t:剩余月份数;E1=*t:月薪;"
             "F1=*t:多一分月数;G1=*t:节税");
    QCOMPARE(back.sheet.pane, std::string("activePane=bottomLeft state=frozen topLeftCell=A2 "
                                          "ySplit=1 "));
    // 工号 4, 00012 5: 8 at least. 张三丰 6 + 2. 70 characters: 60 at most.
    // 剩余月份数 10 + 2 (3 shown as 3.00, 4). 123456.78 9 + 2. 多一分月数
    // 10 + 2. 节税 4, 12.50 5: 8.
    QCOMPARE(back.sheet.widths, (std::vector<std::string>{"1-1:8", "2-2:8", "3-3:60", "4-4:12",
                                                          "5-5:11", "6-6:12", "7-7:8"}));
    QVERIFY(entry(workbook, "xl/workbook.xml").contains("name=\"2024_12\""));
}

void TestWorkbookWriter::pipeGetsTheFileBytesAndNothingStays() {
    const std::vector<Batch> batches = {{"1,张三,8000,3,8000.00,0,0.00\n", {}}};
    const QByteArray fromFile = workbookOf(shortLayout(), batches);
    QVERIFY(!fromFile.isEmpty());

    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    QByteArray fromPipe;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            fromPipe.append(buffer, got);
    });
    try {
        writeTo(ends[1], shortLayout(), batches);
    } catch (...) {
    }
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    kept(fromPipe);

    // The same but for the time of writing in the document's properties,
    // which may fall in another second, whose digits deflate to another
    // length: every other part byte for byte, the whole not by its size.
    QVERIFY(!fromPipe.isEmpty());
    QCOMPARE(entryNames(fromPipe), entryNames(fromFile));
    for (const QString &name : entryNames(fromFile))
        if (name != "docProps/core.xml")
            QCOMPARE(entry(fromPipe, name.toUtf8()), entry(fromFile, name.toUtf8()));
    QCOMPARE(leftIn(temporaries_), QStringList());
}

void TestWorkbookWriter::textsLongerThanACell_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("message");

    const QByteArray header = kHeader;
    const QByteArray most(32767, 'x');
    QTest::newRow("as many characters as a cell holds") << header << "1," + most + ",1,1,,,\n"
                                                        << QString();
    QTest::newRow("one more") << header << "1," + most + "x,1,1,,,\n"
                              << "out.xlsx:2: 姓名: a text of 32768 characters, more than a "
                                 "cell holds (32767)";
    // 16384 characters beyond the first plane, each two UTF-16 units.
    QByteArray astral;
    for (int i = 0; i < 16384; ++i)
        astral += "\xF0\x9F\x98\x80";
    QTest::newRow("characters of two units") << header << "1,1,1," + astral + ",,,\n"
                                             << "out.xlsx:2: 剩余月份数: a text of 32768 "
                                                "characters, more than a cell holds (32767)";
    QTest::newRow("in the header")
        << "a," + most + "yz,c,d,月薪,多一分月数,节税\n"
        << QByteArray()
        << "out.xlsx:1: column 2: a text of 32769 characters, more than a cell holds (32767)";
}

void TestWorkbookWriter::textsLongerThanACell() {
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, row);
    QFETCH(QString, message);

    QString caught;
    try {
        workbookOf(shortLayout(header.toStdString()), {{row.toStdString(), {}}});
    } catch (const DataError &error) {
        caught = QString::fromStdString(error.message);
    }
    QCOMPARE(caught, message);
    QCOMPARE(leftIn(temporaries_), QStringList());
}

// Rows of empty cells cost the sheet nothing, so many are written fast.
void TestWorkbookWriter::moreRowsThanASheet() {
    const PlanLayout layout = shortLayout("a,b\n", ',', 2);
    QTemporaryFile file;
    QVERIFY(file.open());
    WorkbookOutput output(file.handle(), "out.xlsx");
    output.begin(layout);
    const auto emptyRows = [](std::size_t count) {
        PlannedRows rows;
        rows.rows = count;
        rows.cells.assign(2 * count, StoredCell{});
        return rows;
    };
    const PlannedRows rows = emptyRows(std::size_t{1} << 16);
    // 16 writes of 65536 rows, and the header: the sheet's 1048576 rows,
    // then one more.
    for (int i = 0; i < 15; ++i)
        output.write(rows);
    output.write(emptyRows((std::size_t{1} << 16) - 1));
    QString caught;
    try {
        output.write(emptyRows(1));
    } catch (const DataError &error) {
        caught = QString::fromStdString(error.message);
    }
    QCOMPARE(caught, QString("out.xlsx: more rows than a sheet holds (1048576)"));
}

void TestWorkbookWriter::sheetNames_data() {
    QTest::addColumn<QByteArray>("wanted");
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("as it is") << QByteArray("工资 2024") << QByteArray("工资 2024");
    QTest::newRow("characters a name may not hold")
        << QByteArray("a[b]c:d*e?f/g\\h\ti") << QByteArray("a_b_c_d_e_f_g_h_i");
    QTest::newRow("31 characters at most") << QByteArray("abcdefghijklmnopqrstuvwxyz0123456789")
                                           << QByteArray("abcdefghijklmnopqrstuvwxyz01234");
    QTest::newRow("a character of two units does not fit in the last one")
        << QByteArray(30, 'a') + "\xF0\x9F\x98\x80" << QByteArray(30, 'a');
    QTest::newRow("apostrophes first and last") << QByteArray("''it's''") << QByteArray("it's");
    QTest::newRow("only apostrophes") << QByteArray("'''") << QByteArray("Sheet1");
    QTest::newRow("empty") << QByteArray() << QByteArray("Sheet1");
    QTest::newRow("a name kept for the spreadsheet")
        << QByteArray("HISTORY") << QByteArray("Sheet1");
    QTest::newRow("not UTF-8") << QByteArray("a\xFF") << QByteArray("Sheet1");
    QTest::newRow("a non-character of XML") << QByteArray("a\xEF\xBF\xBE"
                                                          "b")
                                            << QByteArray("a_b");
}

void TestWorkbookWriter::sheetNames() {
    QFETCH(QByteArray, wanted);
    QFETCH(QByteArray, name);
    QCOMPARE(QByteArray::fromStdString(sheetNameFor(wanted.toStdString())), name);
}

void TestWorkbookWriter::textsXmlCannotHoldComeBack_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("read"); // as the program's reader reads it back

    QByteArray controls;
    for (int c = 0; c < 0x20; ++c)
        controls += static_cast<char>(c);
    QTest::newRow("every control, NUL, tab, line feed, carriage return")
        << "<" + controls + "\x7F>"
        << "<" + controls + "\x7F>";
    QTest::newRow("U+FFFE and U+FFFF") << QByteArray("a\xEF\xBF\xBE"
                                                     "b\xEF\xBF\xBF")
                                       << QByteArray("a\xEF\xBF\xBE"
                                                     "b\xEF\xBF\xBF");
    QTest::newRow("escapes in the text")
        << QByteArray("_x0041_ _X004a_ _x005F_ __x0041__ _x004_ _x00411_")
        << QByteArray("_x0041_ _X004a_ _x005F_ __x0041__ _x004_ _x00411_");
    QTest::newRow("markup") << QByteArray("<b a=\"1\">&amp;'</b>]]>")
                            << QByteArray("<b a=\"1\">&amp;'</b>]]>");
    QTest::newRow("white space first and last") << QByteArray(" \t a \n") << QByteArray(" \t a \n");
    QTest::newRow("beyond the first plane")
        << QByteArray("\xF0\x9F\x98\x80") << QByteArray("\xF0\x9F\x98\x80");
    // Half a pair is no character: written as its escape, which reads back
    // as the text it is.
    QTest::newRow("half a surrogate pair") << QByteArray("a\xED\xA0\x80") << QByteArray("a_xD800_");
    QTest::newRow("a byte that is not UTF-8")
        << QByteArray("a\xFF") << QByteArray("a\xEF\xBF\xBD"); // U+FFFD
}

// Texts of every character that XML cannot hold as it is, read back by the
// program's own reader as they were written.
void TestWorkbookWriter::textsXmlCannotHoldComeBack() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, read);
    PlannedRows rows;
    rows.rows = 1;
    rows.addCell({CellKind::Text, std::string_view(text.constData(), text.size())});
    rows.addCell({CellKind::Text, "after"});
    QTemporaryFile file;
    QVERIFY(file.open());
    WorkbookOutput output(file.handle(), "out.xlsx");
    output.begin(shortLayout("a,b\n", ',', 2));
    output.write(rows);
    output.finish();
    file.seek(0);
    const QByteArray workbook = kept(file.readAll());

    WorkbookReader reader(std::string_view(workbook.constData(), workbook.size()), "out.xlsx");
    SourceRows records;
    while (reader.read(records, 10, std::size_t{1} << 20)) {
    }
    QCOMPARE(records.size(), std::size_t{2});
    const std::span<const StoredCell> cells = records.cellsOf(1);
    QCOMPARE(cells.size(), std::size_t{2});
    const Cell cell = records.cell(cells[0]);
    QCOMPARE(cell.kind, CellKind::Text);
    QCOMPARE(QByteArray(cell.text.data(), static_cast<qsizetype>(cell.text.size())), read);
    QCOMPARE(std::string(records.cell(cells[1]).text), std::string("after"));
}

// A title above the header, in row 1 with a date and a percentage of their
// formats, and the header in row 3: each in its row, the pane frozen below
// the header, the rows below it numbered from row 4 in their formats; the
// title's cells widen no column.
void TestWorkbookWriter::rowsAboveTheHeaderKeepTheirFormats() {
    const std::vector<NumberFormat> formats = {{}, {14, {}}, {10, {}}}; // General, date, 0.00%
    SourceRows above;
    above.split = true;
    above.formats = formats;
    above.addCell(CellKind::Field, "2026年12月工资表，一个很长的标题");
    above.addCell(CellKind::Field, "");
    above.addCell(CellKind::Date, {}, 42064, 1);
    above.addCell(CellKind::Number, {}, 0.5, 2);
    above.endRecord(1);
    PlanLayout layout = shortLayout("a,b\n", ',', 2);
    layout.headerLine = 3;
    layout.above = &above;
    PlannedRows rows;
    rows.formats = formats;
    rows.rows = 1;
    rows.cells.push_back({CellKind::Number, 0, 0, 1234.5, 2});
    rows.cells.push_back({CellKind::Date, 0, 0, 42064.75, 1});
    QTemporaryFile file;
    QVERIFY(file.open());
    WorkbookOutput output(file.handle(), "out.xlsx");
    output.begin(layout);
    output.write(rows);
    output.finish();
    file.seek(0);
    const QByteArray workbook = kept(file.readAll());

    ReadBack back;
    QVERIFY(back.read(workbook));
    QCOMPARE(back.cellsFrom(1), "A1=t:2026年12月工资表，一个很长的标题;C1=n:42064 [#14];"
                                "D1=n:0.5 [#10]|A3=*t:a;B3=*t:b|A4=n:1234.5 [#10];"
                                "B4=n:42064.75 [#14]");
    QCOMPARE(back.sheet.pane, std::string("activePane=bottomLeft state=frozen topLeftCell=A4 "
                                          "ySplit=3 "));
    // 123450.00% 10 + 2; 2015/3/1 as yyyy/m/d at its widest 10 + 2.
    QCOMPARE(back.sheet.widths, (std::vector<std::string>{"1-1:12", "2-2:12"}));
}

// Every workbook written above, read by other means than the program's: each
// entry whole through libzip, which checks its size and CRC-32; each XML
// part well-formed to expat; the sheet's rows and cells in order, within the
// range its dimension gives.
void TestWorkbookWriter::everyWorkbookReadsWhole() {
    const std::vector<QByteArray> &written = writtenWorkbooks();
    if (written.empty())
        QSKIP("no workbook written: the functions before were not run");
    for (const QByteArray &workbook : written) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source = zip_source_buffer_create(
            workbook.constData(), static_cast<zip_uint64_t>(workbook.size()), 0, &error);
        zip_t *archive =
            source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
        if (!archive)
            zip_source_free(source);
        QVERIFY2(archive, zip_error_strerror(&error));
        zip_error_fini(&error);
        const zip_int64_t entries = zip_get_num_entries(archive, 0);
        QVERIFY(entries > 0);
        for (zip_int64_t i = 0; i < entries; ++i) {
            const auto index = static_cast<zip_uint64_t>(i);
            zip_stat_t stat;
            QCOMPARE(zip_stat_index(archive, index, 0, &stat), 0);
            zip_file_t *file = zip_fopen_index(archive, index, 0);
            QVERIFY(file);
            QByteArray bytes;
            char buffer[1 << 14];
            zip_int64_t got = 0;
            while ((got = zip_fread(file, buffer, sizeof buffer)) > 0)
                bytes.append(buffer, static_cast<qsizetype>(got));
            const QByteArray fault = zip_file_strerror(file);
            zip_fclose(file);
            QVERIFY2(got == 0, (stat.name + QByteArray(": ") + fault).constData());
            QCOMPARE(static_cast<zip_uint64_t>(bytes.size()), stat.size);
            const QByteArray name = stat.name;
            if (name.endsWith(".xml") || name.endsWith(".rels")) {
                WellFormed xml;
                QVERIFY2(xml.parse(bytes), name.constData());
            }
            if (name == "xl/worksheets/sheet1.xml") {
                SheetOrder order;
                QVERIFY(order.parse(bytes));
                QVERIFY2(order.fault.empty(), order.fault.c_str());
                QCOMPARE(order.dimension, order.range);
            }
        }
        zip_close(archive);
    }
}

QTEST_GUILESS_MAIN(TestWorkbookWriter)
#include "tst_workbook_writer.moc"
