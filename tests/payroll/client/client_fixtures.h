/*
 * Turns rows of text into an xlsx file and gets them back in two ways. openTable writes the rows
 * with writeWorkbook and hands the file to the program's own WorkbookReader and readClientTable,
 * keeping the results in an OpenedTable that owns the descriptor. readSheetBack uses none of the
 * program's reading code: zipPart unpacks three parts of the archive, and parse walks each with
 * the same handlers. A Walk carries the state between those handlers, and its two pointers decide
 * what a pass collects. The shared strings have to be parsed before the sheet, whose text cells
 * hold only indexes into them.
 */
#pragma once

// The client's files as the tests make them, with libxlsxwriter, and a
// workbook read back on its own, with libzip and expat.

#include "payroll/client/client_table.h"
#include "payroll/input/workbook_reader.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <expat.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>
#include <xlsxwriter.h>
#include <zip.h>

// The tax calculation detail's header, as the client writes it.
inline const QStringList kDetailHeader = {"姓名",
                                          "证件类型",
                                          "证照号码",
                                          "税款所属期起",
                                          "税款所属期止",
                                          "所得项目",
                                          "本期收入",
                                          "本期免税收入",
                                          "累计收入额",
                                          "累计免税收入",
                                          "累计减除费用",
                                          "累计专项扣除",
                                          "累计子女教育",
                                          "累计继续教育",
                                          "累计住房贷款利息",
                                          "累计住房租金",
                                          "累计赡养老人",
                                          "累计3岁以下婴幼儿照护",
                                          "累计个人养老金",
                                          "累计其他扣除",
                                          "累计准予扣除的捐赠",
                                          "累计应纳税所得额",
                                          "税率",
                                          "速算扣除数",
                                          "累计应纳税额",
                                          "累计减免税额",
                                          "累计应扣缴税额",
                                          "累计已预缴税额",
                                          "累计应补(退)税额",
                                          "备注"};

// The wage template of today, as the client writes its header.
inline const QStringList kWages30 = {"工号",
                                     "*姓名",
                                     "*证件类型",
                                     "*证件号码",
                                     "本期收入",
                                     "本期免税收入",
                                     "基本养老保险费",
                                     "基本医疗保险费",
                                     "失业保险费",
                                     "住房公积金",
                                     "累计子女教育",
                                     "累计继续教育",
                                     "累计住房贷款利息",
                                     "累计住房租金",
                                     "累计赡养老人",
                                     "累计3岁以下婴幼儿照护",
                                     "累计个人养老金",
                                     "企业(职业)年金",
                                     "商业健康保险",
                                     "税延养老保险",
                                     "公务交通费用",
                                     "通讯费用",
                                     "律师办案费用",
                                     "住房公积金和年金调整",
                                     "西藏附加减除费用",
                                     "其他",
                                     "准予扣除的捐赠额",
                                     "减免税额",
                                     "协定减免",
                                     "备注"};

using Rows = QList<QStringList>;

// A sheet of rows. A cell that reads as a number is written as one, unless
// it starts with ' (written as the text after it, as a spreadsheet takes
// it); an empty cell is left out.
inline void writeWorkbook(const QString &path, const Rows &rows, const QString &sheet = "Sheet1") {
    // libxlsxwriter keeps its work to itself until workbook_close, which puts the file together at
    // path and frees the workbook.
    lxw_workbook *workbook = workbook_new(path.toUtf8().constData());
    lxw_worksheet *worksheet = workbook_add_worksheet(workbook, sheet.toUtf8().constData());
    for (qsizetype r = 0; r < rows.size(); ++r)
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            const QString &cell = rows[r][c];
            const auto row = static_cast<lxw_row_t>(r);
            const auto col = static_cast<lxw_col_t>(c);
            bool number = false;
            const double value = cell.toDouble(&number);
            // Leaves a gap in the row, so a reader has to place cells by their references and not
            // by counting them.
            if (cell.isEmpty())
                continue;
            // Keeps digits that are no quantity. Without the apostrophe "001" would be stored as
            // 1, and 440524188001010014 would lose its last digits, as a double holds whole
            // numbers exactly only up to about 9 x 10^15.
            if (cell.startsWith('\''))
                worksheet_write_string(worksheet, row, col, cell.mid(1).toUtf8().constData(),
                                       nullptr);
            else if (number)
                worksheet_write_number(worksheet, row, col, value, nullptr);
            else
                worksheet_write_string(worksheet, row, col, cell.toUtf8().constData(), nullptr);
        }
    // Errors in writing the file show up here. qFatal ends the whole test program, since no test
    // could go on without its file.
    if (workbook_close(workbook) != LXW_NO_ERROR)
        qFatal("cannot write %s", qPrintable(path));
}

// A workbook of the client's, made and opened as the program opens one.
struct OpenedTable {
    // -1 means that nothing is open; 0 would be a valid descriptor.
    int fd = -1;
    std::unique_ptr<tovanic::payroll::WorkbookReader> reader;
    tovanic::payroll::client::ClientTable table;
    OpenedTable() = default;
    // Two copies would both close the same descriptor.
    OpenedTable(const OpenedTable &) = delete;
    ~OpenedTable() {
        // Members are destroyed only after this body has run, so without the reset the reader
        // would outlive the descriptor it was given.
        reader.reset();
        if (fd >= 0)
            ::close(fd);
    }
};

// Writes the rows as `name` in dir and reads them as a client's table;
// throws what readClientTable throws.
inline void openTable(OpenedTable &opened, const QTemporaryDir &dir, const QString &name,
                      const Rows &rows,
                      const tovanic::payroll::client::Layout *expected = nullptr) {
    // The bare name, not the path, goes to the reader and the table, which is why the messages the
    // tests expect begin with "list.xlsx:".
    const QString path = dir.filePath(name);
    writeWorkbook(path, rows);
    // The results go into the caller's object one by one. If readClientTable throws, opened
    // already owns the descriptor and the reader, and its destructor releases them.
    opened.fd = ::open(path.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
    opened.reader =
        std::make_unique<tovanic::payroll::WorkbookReader>(opened.fd, name.toStdString());
    opened.table =
        tovanic::payroll::client::readClientTable(*opened.reader, name.toStdString(), expected);
}

// A part of a zip archive, or nothing.
inline std::optional<QByteArray> zipPart(const QString &path, const char *part) {
    int error = 0;
    zip_t *archive = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &error);
    if (!archive)
        return std::nullopt;
    // Stays empty when the archive lacks the part; a part of no bytes gives an empty QByteArray
    // instead, as emplace comes before the first read.
    std::optional<QByteArray> bytes;
    if (zip_file_t *file = zip_fopen(archive, part, 0)) {
        bytes.emplace();
        char buffer[1 << 14];
        // zip_fread gives the number of bytes read, at most 16384 here, and 0 at the end of the
        // part.
        for (zip_int64_t got; (got = zip_fread(file, buffer, sizeof buffer)) > 0;)
            bytes->append(buffer, static_cast<qsizetype>(got));
        zip_fclose(file);
    }
    zip_close(archive);
    return bytes;
}

// A sheet read back: its name and its rows by cell reference, texts
// resolved through the shared strings; a number is kept as its text ("14000").
struct SheetBack {
    QString name;
    // Sparse: a cell that the sheet leaves out has no entry. Cell B3 is rows[3][1].
    std::map<int, std::map<int, QString>> rows; // row (1 first): column (0 first): text
    std::map<int, std::map<int, bool>> numbers; // which cells are numbers
};

namespace fixtures_detail {

// What the handlers of parse share. With only sheet set they take the sheet's name, with only
// strings set they fill the shared strings, and with both set they store cells.
struct Walk {
    std::vector<QString> *strings = nullptr;
    SheetBack *sheet = nullptr;
    QString text;
    std::string type;
    int row = 0, column = 0;
    bool inValue = false, inSheetName = false;
};

// Reads the letters as a number in base 26 with digits 1 to 26, then makes it count from 0. "AD1"
// gives 1 x 26 + 4 = 30, so column 29, and sets row to 1.
inline int columnOfReference(const char *reference, int &row) {
    int column = 0;
    const char *p = reference;
    for (; *p >= 'A' && *p <= 'Z'; ++p)
        column = column * 26 + (*p - 'A' + 1);
    row = std::atoi(p);
    return column - 1;
}

// Runs one XML part through expat and tells whether it is well formed. What the handlers stored
// before an error stays in walk.
inline bool parse(const QByteArray &xml, Walk &walk) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &walk);
    XML_SetElementHandler(
        parser,
        [](void *data, const XML_Char *name, const XML_Char **attributes) {
            // The handlers are handed to a C library as plain function pointers and so cannot
            // capture anything; the Walk reaches them as user data.
            auto &w = *static_cast<Walk *>(data);
            const std::string element = name;
            std::map<std::string, std::string> a;
            // expat passes names and values in turn, ended by a null pointer.
            for (; *attributes; attributes += 2)
                a[attributes[0]] = attributes[1];
            if (element == "si" || element == "v" || element == "t")
                w.inValue = true;
            if (element == "si")
                w.text.clear();
            if (element == "c") {
                w.column = columnOfReference(a["r"].c_str(), w.row);
                // A cell without the attribute t is a number by default. Asking count first keeps
                // a["t"] from adding an empty entry.
                w.type = a.count("t") ? a["t"] : "n";
                w.text.clear();
            }
            if (element == "sheet" && w.sheet)
                w.sheet->name = QString::fromStdString(a["name"]);
        },
        [](void *data, const XML_Char *name) {
            auto &w = *static_cast<Walk *>(data);
            const std::string element = name;
            // Strings are appended in document order, so a string's position is the index that
            // cells refer to it by.
            if (element == "si" && w.strings)
                w.strings->push_back(w.text);
            if (element == "c" && w.sheet && w.strings) {
                const bool shared = w.type == "s";
                // For type "s" the collected text is an index: "0" means the first shared string.
                w.sheet->rows[w.row][w.column] =
                    shared ? w.strings->at(static_cast<std::size_t>(w.text.toInt())) : w.text;
                w.sheet->numbers[w.row][w.column] = w.type == "n";
            }
            if (element == "v" || element == "t")
                w.inValue = false;
        });
    // expat may deliver one text in several pieces, hence the appending, and the pieces are not
    // null-terminated, hence the length.
    XML_SetCharacterDataHandler(parser, [](void *data, const XML_Char *text, int length) {
        auto &w = *static_cast<Walk *>(data);
        if (w.inValue)
            w.text += QString::fromUtf8(text, length);
    });
    // The last argument marks this as the whole document, so XML that breaks off halfway counts as
    // an error.
    const bool parsed =
        XML_Parse(parser, xml.constData(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return parsed;
}

} // namespace fixtures_detail

// The first sheet of a workbook, read back with libzip and expat alone.
inline SheetBack readSheetBack(const QString &path) {
    SheetBack sheet;
    std::vector<QString> strings;
    fixtures_detail::Walk walk;
    walk.sheet = &sheet;
    // This part and the shared strings may be absent, which leaves the name or the list empty. A
    // sheet that is present but malformed ends the program.
    if (const auto workbook = zipPart(path, "xl/workbook.xml"))
        fixtures_detail::parse(*workbook, walk);
    walk.sheet = nullptr;
    walk.strings = &strings;
    if (const auto shared = zipPart(path, "xl/sharedStrings.xml"))
        fixtures_detail::parse(*shared, walk);
    walk.sheet = &sheet;
    if (const auto xml = zipPart(path, "xl/worksheets/sheet1.xml"))
        if (!fixtures_detail::parse(*xml, walk))
            qFatal("the sheet of %s is no XML", qPrintable(path));
    return sheet;
}
