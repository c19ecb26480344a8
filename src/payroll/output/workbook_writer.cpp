#include "payroll/output/workbook_writer.h"

#include "core/amount_text.h"
#include "payroll/input/temporary_file.h"
#include "payroll/output/deflater.h"
#include "payroll/output/output_buffer.h"
#include "payroll/output/sheet_xml.h"
#include "payroll/output/zip_entry.h"
#include "payroll/text/ascii.h"
#include "payroll/text/cents_text.h"
#include "payroll/text/errors.h"
#include "payroll/text/utf8.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tovanic::payroll {

namespace {

constexpr std::size_t kMostCellUnits = 32767;
constexpr std::size_t kMostSheetUnits = 31;
constexpr double kNarrowestColumn = 8;
constexpr double kWidestColumn = 60;
constexpr double kColumnMargin = 2;

// The East Asian wide characters, which take two columns of a fixed font.
bool isWide(char32_t point) {
    return (point >= 0x1100 && point <= 0x115F) || (point >= 0x2E80 && point <= 0x303E) ||
           (point >= 0x3041 && point <= 0x33FF) || (point >= 0x3400 && point <= 0x4DBF) ||
           (point >= 0x4E00 && point <= 0x9FFF) || (point >= 0xA000 && point <= 0xA4CF) ||
           (point >= 0xAC00 && point <= 0xD7A3) || (point >= 0xF900 && point <= 0xFAFF) ||
           (point >= 0xFE30 && point <= 0xFE4F) || (point >= 0xFF00 && point <= 0xFF60) ||
           (point >= 0xFFE0 && point <= 0xFFE6) || (point >= 0x20000 && point <= 0x3FFFD);
}

// How many columns of a fixed font the text takes: its longest line, for a
// cell shows its lines one below another.
std::size_t shownWidth(std::string_view text) {
    std::size_t widest = 0, width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const CodePoint at = codePointAt(text, i);
        const char32_t point = at.point;
        i += at.length;
        if (point == '\n') {
            widest = std::max(widest, width);
            width = 0;
        } else {
            width += isWide(point) ? 2 : 1;
        }
    }
    return std::max(widest, width);
}

// A number as a whole text: std::from_chars takes all of it, and it is
// finite (from_chars also reads "inf" and "nan").
bool readNumber(std::string_view text, double &number) {
    const char *const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    return error == std::errc() && stop == end && std::isfinite(number);
}

// The width of a number shown with two decimals, as the plan's amounts are.
std::size_t numberWidth(double number) {
    if (std::fabs(number) >= 1e18)
        return static_cast<std::size_t>(kWidestColumn);
    char text[32];
    const auto written =
        std::to_chars(text, text + sizeof text, number, std::chars_format::fixed, 2);
    return static_cast<std::size_t>(written.ptr - text);
}

// A built-in date format as a spreadsheet of the Chinese locale shows it,
// for its width.
std::string_view shownBuiltInDate(int id) {
    switch (id) {
    case 14:
        return "yyyy/m/d";
    case 15:
        return "d-mmm-yy";
    case 16:
        return "d-mmm";
    case 17:
        return "mmm-yy";
    case 18:
        return "h:mm AM/PM";
    case 19:
        return "h:mm:ss AM/PM";
    case 20:
        return "h:mm";
    case 21:
        return "h:mm:ss";
    case 27:
    case 36:
    case 50:
    case 52:
    case 57:
        return "yyyy\"年\"m\"月\"";
    case 30:
        return "m-d-yy";
    case 31:
        return "yyyy\"年\"m\"月\"d\"日\"";
    case 32:
        return "h\"时\"mm\"分\"";
    case 33:
        return "h\"时\"mm\"分\"ss\"秒\"";
    case 34:
    case 55:
        return "AM/PMh\"时\"mm\"分\"";
    case 35:
    case 56:
        return "AM/PMh\"时\"mm\"分\"ss\"秒\"";
    case 45:
        return "mm:ss";
    case 46:
        return "[h]:mm:ss";
    case 47:
        return "mm:ss.0";
    case 28:
    case 29:
    case 51:
    case 53:
    case 54:
    case 58:
        return "m\"月\"d\"日\"";
    default: // 22, and any other: a date and a time
        return "yyyy/m/d h:mm";
    }
}

// The width of a field of a date or a time: `run` letters `letter` (y, m,
// d, h, s) in its format.
std::size_t fieldWidth(char letter, std::size_t run) {
    if (letter == 'y')
        return run > 2 ? 4 : 2; // 2015, 15
    if ((letter == 'm' || letter == 'd') && run >= 3)
        return run == 3 ? 3 : 9; // Mar, Wed; September, Wednesday
    return 2;
}

// The width of a section in brackets: hours, minutes or seconds elapsed ([h])
// may pass two digits; a colour, a locale or a condition shows nothing.
std::size_t bracketWidth(std::string_view inside) {
    const bool elapsed =
        !inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos;
    return elapsed ? 4 : 0;
}

// The width of a date or a time shown in the format `code` (its first
// section), about: its literal text as it is, its fields as fieldWidth says,
// AM/PM 4 (上午 is that wide).
std::size_t dateWidth(std::string_view code) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < code.size() && code[i] != ';';) {
        const char c = lowerAscii(code[i]);
        if (c == '"' || c == '[') {
            const std::size_t close = std::min(code.find(c == '"' ? '"' : ']', i + 1), code.size());
            const std::string_view inside = code.substr(i + 1, close - i - 1);
            width += c == '"' ? shownWidth(inside) : bracketWidth(inside);
            i = close + 1;
        } else if (c == '\\' || c == '_' || c == '*') {
            // The next character as it is, or a space as wide; a fill adds none.
            const std::size_t length = i + 1 < code.size() ? codePointAt(code, i + 1).length : 0;
            width += c == '*' ? 0 : shownWidth(code.substr(i + 1, length));
            i += 1 + length;
        } else if (equalsIgnoringAsciiCase(code.substr(i, 5), "am/pm")) {
            width += 4;
            i += 5;
        } else if (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's') {
            std::size_t run = 1;
            while (i + run < code.size() && lowerAscii(code[i + run]) == c)
                ++run;
            width += fieldWidth(c, run);
            i += run;
        } else {
            const std::size_t length = codePointAt(code, i).length;
            width += shownWidth(code.substr(i, length));
            i += length;
        }
    }
    return width;
}

// Room a workbook of a few rows needs in the temporary folder, the
// library's files and the zip archive together, with some to spare.
constexpr off_t kSmallWorkbookBytes = off_t{64} << 10;

// A private file in `directory` that no name reaches, and room for a small
// workbook beside it. Throws TemporaryDirectoryError.
int anonymousFile(const std::string &directory) {
    // Where it has to be named: unlinked at once.
    const std::string pattern = directory + "/.tovanic-workbook-XXXXXX";
    std::vector<char> name(pattern.size() + 1);
    const TemporaryFile file = openTemporaryFile(directory, pattern, name.data());
    if (file.fd < 0)
        throw TemporaryDirectoryError{directory, errno};
    if (file.named)
        ::unlink(name.data());
    // A full folder is told now, not by the library once it fails to write.
    const int room = ::posix_fallocate(file.fd, 0, kSmallWorkbookBytes);
    const bool full = room == ENOSPC || room == EDQUOT;
    if (full || ::ftruncate(file.fd, 0) != 0) {
        const int error = full ? room : errno;
        ::close(file.fd);
        throw TemporaryDirectoryError{directory, error};
    }
    return file.fd;
}

std::string temporaryDirectory() {
    const char *const directory = std::getenv("TMPDIR");
    return directory && *directory ? directory : "/tmp";
}

// Any failure of the library is one of the output's.
void check(lxw_error error) {
    if (error != LXW_NO_ERROR)
        throw WriteError{error == LXW_ERROR_MEMORY_MALLOC_FAILED ? ENOMEM : EIO};
}

} // namespace

std::string sheetNameFor(std::string_view wanted) {
    static constexpr std::string_view kFallback = "Sheet1";
    if (firstInvalidUtf8(wanted) != std::string_view::npos)
        return std::string(kFallback);
    std::string name;
    std::size_t units = 0;
    for (std::size_t i = 0; i < wanted.size();) {
        const std::size_t begin = i;
        const CodePoint at = codePointAt(wanted, i);
        const char32_t point = at.point;
        i += at.length;
        const std::size_t pointUnits = point > 0xFFFF ? 2 : 1;
        if (units + pointUnits > kMostSheetUnits)
            break;
        units += pointUnits;
        if (point < 0x20 || point == 0xFFFE || point == 0xFFFF ||
            std::u32string_view(U"[]:*?/\\").find(point) != std::u32string_view::npos)
            name += '_';
        else
            name.append(wanted.substr(begin, i - begin));
    }
    const std::size_t begin = name.find_first_not_of('\'');
    if (begin == std::string::npos)
        return std::string(kFallback);
    name = name.substr(begin, name.find_last_not_of('\'') - begin + 1);
    // A spreadsheet keeps this one name for a sheet of its own.
    return equalsIgnoringAsciiCase(name, "history") ? std::string(kFallback) : name;
}

namespace {

// The sheet's part, and the XML around its rows as the library writes it.
constexpr char kSheetPart[] = "xl/worksheets/sheet1.xml";
constexpr std::string_view kSheetStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
constexpr std::string_view kSheetEnd =
    "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
    "header=\"0.3\" footer=\"0.3\"/></worksheet>";

// zlib's level for the sheet, chosen by measurement: within 2 % of level
// 6's size (and of what libxlsxwriter made) for two thirds of its time; the
// levels below make workbooks 13 to 30 % larger to save a third of the time
// on 3 CPUs, half on one; with a workbook in, reading it is the slower part
// whatever the level.
constexpr int kDeflateLevel = 5;
// The XML of a piece is deflated as it is made, this much at a time.
constexpr std::size_t kXmlChunk = std::size_t{64} << 10;

// The built-in format ids that spreadsheets know; a number in another is
// written as General.
constexpr int kLastBuiltIn = 81;

// A cell's style as its attribute, ` s="N"` (none for the default, 0).
std::string styleAttribute(lxw_format *format) {
    const std::int32_t index = lxw_format_get_xf_index(format);
    return index > 0 ? " s=\"" + std::to_string(index) + "\"" : std::string();
}

// How the numbers and dates of one display format of the input are written.
struct FormatStyle {
    bool made = false;  // the format is known
    bool plain = false; // no format the library can write: as General
    std::string style;  // its attribute
    std::size_t dateWidth = 0;
};

// What the rows are written with, fixed once the header is: what the workers
// read as they make pieces, all at once.
struct SheetLayout {
    std::string outputName;
    std::size_t inputColumns = 0, planColumns = 0;
    std::vector<bool> numberColumn; // of the input's columns
    std::vector<std::string> names; // of every column, for messages
    std::vector<std::string> letters;
    std::string headerStyle, amountStyle, countStyle;
    std::span<const NumberFormat> formats; // the input's
    std::vector<FormatStyle> styles;       // of each of them

    std::string columnName(bool named, std::size_t column) const {
        if (named && column < names.size() && !names[column].empty())
            return names[column];
        return "column " + std::to_string(column + 1);
    }
};

bool sameFormats(std::span<const NumberFormat> a, std::span<const NumberFormat> b) {
    return a.size() == b.size() && (a.empty() || a.data() == b.data());
}

// Bytes put one after another in room made ahead, the XML of a piece.
class XmlBytes {
  public:
    // Room for `size` more bytes at the end; what is put there is kept by
    // grewTo.
    char *room(std::size_t size) {
        if (used_ + size > bytes_.size())
            bytes_.resize(std::max(2 * bytes_.size(), used_ + size));
        return bytes_.data() + used_;
    }
    void grewTo(const char *end) { used_ = static_cast<std::size_t>(end - bytes_.data()); }
    std::string_view text() const { return {bytes_.data(), used_}; }
    void clear() { used_ = 0; }

  private:
    std::string bytes_;
    std::size_t used_ = 0;
};

char *put(char *at, std::string_view bytes) {
    if (!bytes.empty()) // an empty view may have no bytes to point at
        std::memcpy(at, bytes.data(), bytes.size());
    return at + bytes.size();
}

// The room a cell takes beyond its text: its row's start, its reference, its
// style, its number, the tags.
constexpr std::size_t kCellRoom = 160;

// What a thread makes pieces with, kept from piece to piece: the memory of
// the XML and of the deflater, which would cost more than the work to make
// anew for each batch.
struct PieceTools {
    XmlBytes xml;
    std::optional<Deflater> deflater;
    std::string shown; // a number as its format shows it
};

// Makes the XML of rows into a piece, deflating it as it grows.
class PieceMaker {
  public:
    // formats: of the rows' numbers and dates; styles: how each is written.
    PieceMaker(const SheetLayout &layout, std::span<const NumberFormat> formats,
               std::span<const FormatStyle> styles, SheetPiece &piece, std::size_t firstRow)
        : layout_(layout), formats_(formats), styles_(styles), piece_(piece), row_(firstRow),
          xml_(tools_.xml) {
        piece_.clear();
        piece_.firstRow = firstRow;
        piece_.widths.assign(layout.letters.size(), 0);
        xml_.clear();
        xml_.room(kXmlChunk + kXmlChunk / 2);
    }

    // The rows above the header, titles and notes, in their own rows as
    // they are: a text's fields as texts. They do not widen the columns,
    // which are sized for the payroll's cells. `headerRow`: the header's
    // row, before which they end.
    void above(const SourceRows &above, std::size_t headerRow) {
        widening_ = false;
        for (std::size_t i = 0; i < above.size() && piece_.failure.empty(); ++i) {
            if (above.line(i) < 1 || static_cast<std::size_t>(above.line(i)) >= headerRow ||
                static_cast<std::size_t>(above.line(i)) < row_)
                continue;
            row_ = static_cast<std::size_t>(above.line(i));
            startRow();
            std::size_t column = 0;
            for (const StoredCell &stored : above.cellsOf(i)) {
                if (column >= layout_.letters.size())
                    break;
                Cell cell = above.cell(stored);
                if (cell.kind == CellKind::Field)
                    cell.kind = cell.text.empty() ? CellKind::Empty : CellKind::Text;
                inputCell(column++, cell);
            }
            endRow();
        }
        widening_ = true;
    }

    // The header's names, in bold, in row `row`.
    void header(std::span<const std::string> names, std::size_t row) {
        row_ = row;
        startRow();
        for (std::size_t column = 0; column < names.size() && piece_.failure.empty(); ++column)
            text(column, names[column], layout_.headerStyle);
        endRow();
    }

    // Rows of cells and plan values, as many as the layout says a row; false
    // once one cannot be written (the piece's failure).
    bool rows(const PlannedRows &rows) {
        named_ = true;
        const StoredCell *cell = rows.cells.data();
        const PlanValue *value = rows.values.data();
        for (std::size_t row = 0; row < rows.rows; ++row) {
            if (row_ > LXW_ROW_MAX) {
                piece_.failure = layout_.outputName + ": more rows than a sheet holds (" +
                                 std::to_string(LXW_ROW_MAX) + ")";
                return false;
            }
            startRow();
            std::size_t column = 0;
            for (std::size_t k = 0; k < layout_.inputColumns; ++k)
                inputCell(column++, rows.cell(*cell++));
            for (std::size_t k = 0; k < layout_.planColumns; ++k)
                planValue(column++, *value++);
            endRow();
            if (!piece_.failure.empty())
                return false;
        }
        return true;
    }

    // Deflates what is left and ends the piece.
    void end() {
        if (!deflating_ && xml_.text().empty())
            return; // no cells, no bytes
        flush();
        Deflater &deflater = *tools_.deflater;
        deflater.end(false);
        piece_.crc = deflater.crc();
        piece_.size = deflater.size();
    }

  private:
    void flush() {
        std::optional<Deflater> &deflater = tools_.deflater;
        if (!deflating_) {
            if (deflater)
                deflater->restart(piece_.deflated);
            else
                deflater.emplace(kDeflateLevel, piece_.deflated);
            deflating_ = true;
        }
        deflater->add(xml_.text());
        xml_.clear();
    }

    void startRow() {
        rowDigits_ = static_cast<std::size_t>(
            std::to_chars(rowText_, rowText_ + sizeof rowText_, row_).ptr - rowText_);
        rowOpen_ = false;
    }
    void endRow() {
        if (rowOpen_) {
            using namespace std::string_view_literals;
            xml_.grewTo(put(xml_.room(6), "</row>"sv));
        }
        ++row_;
        if (xml_.text().size() >= kXmlChunk)
            flush();
    }

    // Starts a cell, `<c r="A2"`, in room for `more` bytes after it (its row
    // started at its first cell), and counts its width.
    char *openCell(std::size_t column, std::size_t width, std::size_t more) {
        using namespace std::string_view_literals;
        const std::string_view row(rowText_, rowDigits_);
        char *at = xml_.room(kCellRoom + more);
        if (!rowOpen_) {
            at = put(put(put(at, "<row r=\""sv), row), "\">"sv);
            rowOpen_ = true;
        }
        at = put(put(put(put(at, "<c r=\""sv), layout_.letters[column]), row), "\""sv);
        if (piece_.top > piece_.bottom) {
            piece_.top = piece_.bottom = row_;
            piece_.left = piece_.right = column;
        } else {
            piece_.bottom = row_;
            piece_.left = std::min(piece_.left, column);
            piece_.right = std::max(piece_.right, column);
        }
        if (widening_) {
            piece_.widths[column] = std::max(piece_.widths[column], width);
            piece_.widened = std::max(piece_.widened, column + 1);
        }
        return at;
    }

    void text(std::size_t column, std::string_view text, std::string_view style) {
        using namespace std::string_view_literals;
        if (text.empty())
            return;
        if (const std::size_t units = utf16Units(text); units > kMostCellUnits) {
            piece_.failure =
                dataError(layout_.outputName, static_cast<long>(row_),
                          layout_.columnName(named_, column) + ": a text of " +
                              std::to_string(units) + " characters, more than a cell holds (" +
                              std::to_string(kMostCellUnits) + ")")
                    .message;
            return;
        }
        char *at = openCell(column, shownWidth(text), kMostEscapedBytes * text.size());
        at = put(put(at, style), needsSpaceKept(text)
                                     ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"sv
                                     : " t=\"inlineStr\"><is><t>"sv);
        xml_.grewTo(put(putCellText(at, text), "</t></is></c>"sv));
    }

    // A number cell, its value written by `putValue` (char *(char *)).
    template <class PutValue>
    void number(std::size_t column, std::string_view style, std::size_t width, PutValue putValue) {
        using namespace std::string_view_literals;
        char *at = put(put(openCell(column, width, style.size()), style), "><v>"sv);
        xml_.grewTo(put(putValue(at), "</v></c>"sv));
    }
    void number(std::size_t column, double value, std::string_view style, std::size_t width) {
        number(column, style, width, [value](char *at) { return putSheetNumber(at, value); });
    }

    // The width of a number in General, shown with two decimals; found only
    // when it may be wider than the widest of its column yet.
    std::size_t plainWidth(std::size_t column, double value) const {
        const std::size_t widest = piece_.widths[column];
        const double magnitude = std::fabs(value);
        if (magnitude < 1e15) {
            std::size_t digits = 1;
            for (double power = 10; magnitude >= power; power *= 10)
                ++digits;
            // Its digits, the point and two more, one more if rounding carries.
            if ((std::signbit(value) ? 1 : 0) + digits + 4 <= widest)
                return widest;
        }
        return numberWidth(value);
    }
    void plain(std::size_t column, double value) {
        number(column, value, {}, plainWidth(column, value));
    }

    void inputCell(std::size_t column, const Cell &cell) {
        using namespace std::string_view_literals;
        double value = 0;
        switch (cell.kind) {
        case CellKind::Empty:
            return;
        case CellKind::Date:
            if (cell.format < styles_.size()) {
                const FormatStyle &style = styles_[cell.format];
                if (style.plain)
                    return plain(column, cell.number);
                return number(column, cell.number, style.style, style.dateWidth);
            }
            return plain(column, cell.number); // a date without its format: its number
        case CellKind::Number:
            if (cell.format != 0 && cell.format < styles_.size())
                return shown(column, cell.number, formats_[cell.format], styles_[cell.format]);
            return plain(column, cell.number);
        case CellKind::Truth: {
            char *at = openCell(column, cell.number != 0 ? 4 : 5, 0);
            xml_.grewTo(
                put(at, cell.number != 0 ? " t=\"b\"><v>1</v></c>"sv : " t=\"b\"><v>0</v></c>"sv));
            return;
        }
        case CellKind::Text:
            return text(column, cell.text, {});
        case CellKind::Field:
            break;
        }
        // A field of a text: a number where the plan reads one.
        if (column < layout_.numberColumn.size() && layout_.numberColumn[column] &&
            readNumber(trimmed(cell.text), value))
            return plain(column, value);
        text(column, cell.text, {});
    }

    // A number in its format of the input, as wide as the format shows it;
    // as General where the input names a built-in format that none is.
    void shown(std::size_t column, double value, const NumberFormat &format,
               const FormatStyle &style) {
        if (style.plain || (format.builtIn() && format.id > kLastBuiltIn))
            return plain(column, value);
        std::string &shown = tools_.shown;
        shown.clear();
        format.shown.append(shown, value);
        number(column, value, style.style, shownWidth(shown));
    }

    void planValue(std::size_t column, const PlanValue &value) {
        char shown[kMostCentsBytes];
        switch (value.kind) {
        case PlanValue::Kind::Empty:
            return;
        case PlanValue::Kind::Cents:
            // The nearest double to the amount, as its decimal text reads.
            return number(column, layout_.amountStyle,
                          static_cast<std::size_t>(putCents(shown, value.whole) - shown),
                          [cents = value.whole](char *at) { return putSheetCents(at, cents); });
        case PlanValue::Kind::Count:
            return number(
                column, layout_.countStyle,
                static_cast<std::size_t>(putCount(shown, static_cast<int>(value.whole)) - shown),
                [months = value.whole](char *at) { return putSheetCents(at, months * 100); });
        case PlanValue::Kind::Amount: {
            const std::string text = amountToText(value.amount);
            if (!std::isfinite(value.amount))
                return this->text(column, text, {});
            return number(column, value.amount, layout_.amountStyle, text.size());
        }
        case PlanValue::Kind::Text:
            return text(column, value.text(), {});
        }
    }

    const SheetLayout &layout_;
    std::span<const NumberFormat> formats_;
    std::span<const FormatStyle> styles_;
    SheetPiece &piece_;
    std::size_t row_;
    char rowText_[24];
    std::size_t rowDigits_ = 0;
    bool rowOpen_ = false;
    bool widening_ = true; // the cells widen their columns
    bool named_ = false;   // the payroll's rows, whose columns the header names
    static thread_local PieceTools tools_;
    XmlBytes &xml_;
    bool deflating_ = false; // this piece's stream is started
};

thread_local PieceTools PieceMaker::tools_;

// The column's width as the library writes it: of whole pixels, 7 a
// character and 5 of margin, in 256ths of a character.
double writtenWidth(double width) {
    const auto pixels = static_cast<std::uint16_t>(width * 7 + 0.5) + 5;
    return static_cast<std::uint16_t>(pixels / 7.0 * 256.0) / 256.0;
}

// Copies all of `from` to `to`. Throws WriteError.
void copyFile(int from, int to) {
    std::vector<char> buffer(std::size_t{1} << 16);
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw WriteError{errno};
        }
        if (got == 0)
            return;
        writeAll(to, buffer.data(), static_cast<std::size_t>(got));
        offset += got;
    }
}

} // namespace

struct WorkbookOutput::State {
    int outFd;
    std::string directory; // where the library and we keep temporary files
    int libraryFd = -1;    // the library's workbook, the sheet left empty
    int piecesFd = -1;     // the sheet's rows, deflated
    int workbookFd = -1;   // the workbook with the sheet put in
    lxw_workbook *workbook = nullptr;
    lxw_worksheet *sheet = nullptr;
    lxw_format *header = nullptr;
    lxw_format *amount = nullptr;
    lxw_format *count = nullptr;
    // The number formats of the input's dates and numbers, each made once:
    // the built-in ones by their ids, the workbook's own by their codes.
    std::map<int, lxw_format *> builtInFormats;
    std::map<std::string, lxw_format *, std::less<>> codedFormats;

    SheetLayout layout; // fixed by begin
    // Of rows whose formats are other than the layout's.
    std::span<const NumberFormat> otherFormats;
    std::vector<FormatStyle> otherStyles;

    // The sheet so far.
    std::size_t headerRow = 1;
    std::size_t nextRow = 1;
    std::uint64_t piecesSize = 0;
    std::uint32_t crc = 0;
    std::uint64_t xmlSize = 0;
    std::vector<std::size_t> widths;
    std::size_t widened = 0;
    std::size_t top = 1, bottom = 0, left = 0, right = 0;
    SheetPiece ownPiece; // of rows written here

    ~State() {
        if (workbook)
            lxw_workbook_free(workbook);
        for (const int fd : {libraryFd, piecesFd, workbookFd})
            if (fd >= 0)
                ::close(fd);
    }

    lxw_format *newFormat() {
        lxw_format *const format = workbook_add_format(workbook);
        if (!format)
            throw WriteError{ENOMEM};
        return format;
    }

    // How numbers and dates in `format` are written; the library's format
    // made once.
    FormatStyle styleOf(const NumberFormat &format) {
        FormatStyle style;
        style.made = true;
        lxw_format *shown = nullptr;
        if (format.builtIn()) {
            lxw_format *&made = builtInFormats[format.id];
            if (!made) {
                made = newFormat();
                format_set_num_format_index(made, static_cast<std::uint8_t>(format.id));
            }
            shown = made;
        } else if (format.code.size() < LXW_FORMAT_FIELD_LEN) {
            const auto found = codedFormats.find(format.code);
            shown = found != codedFormats.end() ? found->second : nullptr;
            if (!shown) {
                shown = newFormat();
                format_set_num_format(shown, format.code.c_str());
                codedFormats.emplace(format.code, shown);
            }
        }
        if (!shown) {
            style.plain = true; // a code longer than the library holds: General
            return style;
        }
        style.style = styleAttribute(shown);
        style.dateWidth = dateWidth(format.builtIn() ? shownBuiltInDate(format.id) : format.code);
        return style;
    }

    // The styles of the formats of `rows`: the layout's, or those of other
    // formats, each made the first time a cell has it.
    std::span<const FormatStyle> stylesOf(std::span<const NumberFormat> formats,
                                          std::span<const StoredCell> cells) {
        if (sameFormats(formats, layout.formats))
            return layout.styles;
        if (!sameFormats(formats, otherFormats)) {
            otherFormats = formats;
            otherStyles.assign(formats.size(), FormatStyle{});
        }
        for (const StoredCell &cell : cells) {
            const bool formatted =
                cell.kind == CellKind::Date || (cell.kind == CellKind::Number && cell.format != 0);
            if (formatted && cell.format < otherStyles.size() && !otherStyles[cell.format].made)
                otherStyles[cell.format] = styleOf(formats[cell.format]);
        }
        return otherStyles;
    }

    // Puts a piece after those before it. Throws WriteError, and DataError
    // for the piece's failure.
    void add(const SheetPiece &piece, std::size_t rows) {
        writeAll(piecesFd, piece.deflated.data(), piece.deflated.size());
        piecesSize += piece.deflated.size();
        crc = combinedCrc(crc, piece.crc, piece.size);
        xmlSize += piece.size;
        if (piece.top <= piece.bottom) {
            if (top > bottom) {
                top = piece.top;
                left = piece.left;
                right = piece.right;
            }
            bottom = piece.bottom;
            left = std::min(left, piece.left);
            right = std::max(right, piece.right);
        }
        if (widths.size() < piece.widths.size())
            widths.resize(piece.widths.size(), 0);
        for (std::size_t column = 0; column < piece.widths.size(); ++column)
            widths[column] = std::max(widths[column], piece.widths[column]);
        widened = std::max(widened, piece.widened);
        nextRow += rows;
        if (!piece.failure.empty())
            throw DataError{piece.failure};
    }

    // The sheet's XML before its rows: the cells' range, the header and what
    // is above it frozen, the columns' widths.
    std::string head() const {
        std::string xml(kSheetStart);
        xml += "<dimension ref=\"";
        if (top > bottom) {
            xml += "A1";
        } else {
            xml += layout.letters[left] + std::to_string(top);
            if (top != bottom || left != right)
                xml += ":" + layout.letters[right] + std::to_string(bottom);
        }
        xml += "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"><pane ySplit=\"";
        xml += std::to_string(headerRow) + "\" topLeftCell=\"A" + std::to_string(headerRow + 1);
        xml += "\" activePane=\"bottomLeft\" state=\"frozen\"/><selection "
               "pane=\"bottomLeft\"/></sheetView></sheetViews><sheetFormatPr "
               "defaultRowHeight=\"15\"/>";
        if (widened > 0) {
            xml += "<cols>";
            for (std::size_t column = 0; column < widened; ++column) {
                const double width = std::clamp(static_cast<double>(widths[column]) + kColumnMargin,
                                                kNarrowestColumn, kWidestColumn);
                char shown[kMostSheetNumberBytes];
                xml += "<col min=\"" + std::to_string(column + 1) + "\" max=\"" +
                       std::to_string(column + 1) + "\" width=\"" +
                       std::string(shown, putSheetNumber(shown, writtenWidth(width))) +
                       "\" customWidth=\"1\"/>";
            }
            xml += "</cols>";
        }
        xml += "<sheetData>";
        return xml;
    }
};

WorkbookOutput::WorkbookOutput(int fd, std::string_view outputName, std::string sheetName)
    : state_(std::make_unique<State>()) {
    State &state = *state_;
    state.outFd = fd;
    state.layout.outputName = outputName;
    state.directory = temporaryDirectory();
    state.libraryFd = anonymousFile(state.directory);
    state.piecesFd = anonymousFile(state.directory);
    state.workbookFd = anonymousFile(state.directory);
    // The library writes only to a name: the file's own, through /proc.
    const std::string path = "/proc/self/fd/" + std::to_string(state.libraryFd);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // no shared strings: the sheet's texts are its own
    options.tmpdir = state.directory.data();
    options.use_zip64 = LXW_TRUE;
    state.workbook = workbook_new_opt(path.c_str(), &options);
    if (!state.workbook)
        throw WriteError{ENOMEM};
    std::string name = sheetNameFor(sheetName);
    if (workbook_validate_sheet_name(state.workbook, name.c_str()) != LXW_NO_ERROR)
        name = "Sheet1";
    // The library writes the other parts; the sheet's it writes empty, and
    // the program's is put in its place at the end.
    state.sheet = workbook_add_worksheet(state.workbook, name.c_str());
    if (!state.sheet)
        throw WriteError{ENOMEM};
    state.header = state.newFormat();
    state.amount = state.newFormat();
    state.count = state.newFormat();
    format_set_bold(state.header);
    format_set_num_format(state.amount, "0.00");
    format_set_num_format(state.count, "0");
    state.layout.headerStyle = styleAttribute(state.header);
    state.layout.amountStyle = styleAttribute(state.amount);
    state.layout.countStyle = styleAttribute(state.count);
}

WorkbookOutput::~WorkbookOutput() = default;

void WorkbookOutput::begin(const PlanLayout &layout) {
    State &state = *state_;
    SheetLayout &sheet = state.layout;
    sheet.inputColumns = layout.header.size();
    sheet.planColumns = layout.planColumns.size();
    const std::size_t columns = sheet.inputColumns + sheet.planColumns;
    if (columns > LXW_COL_MAX)
        throw DataError{sheet.outputName + ": more columns than a sheet holds (" +
                        std::to_string(LXW_COL_MAX) + ")"};
    sheet.numberColumn.assign(sheet.inputColumns, false);
    for (const std::size_t column : layout.numberColumns)
        if (column < sheet.inputColumns)
            sheet.numberColumn[column] = true;
    sheet.names = layout.header;
    sheet.names.insert(sheet.names.end(), layout.planColumns.begin(), layout.planColumns.end());
    // The rows above may be wider than the header.
    std::size_t letters = columns;
    if (layout.above)
        for (std::size_t i = 0; i < layout.above->size(); ++i)
            letters = std::max(letters, layout.above->cellsOf(i).size());
    letters = std::min<std::size_t>(letters, LXW_COL_MAX);
    sheet.letters.clear();
    for (std::size_t column = 0; column < letters; ++column)
        sheet.letters.push_back(columnLetters(column));
    // The source's formats, which the rows above have as every record does.
    if (layout.above)
        sheet.formats = layout.above->formats;
    sheet.styles.clear();
    for (const NumberFormat &format : sheet.formats)
        sheet.styles.push_back(state.styleOf(format));

    state.headerRow = static_cast<std::size_t>(std::clamp<long>(layout.headerLine, 1, LXW_ROW_MAX));
    std::span<const NumberFormat> aboveFormats;
    std::span<const FormatStyle> aboveStyles;
    if (layout.above) {
        aboveFormats = layout.above->formats;
        aboveStyles = state.stylesOf(aboveFormats, layout.above->cells);
    }
    PieceMaker maker(sheet, aboveFormats, aboveStyles, state.ownPiece, 1);
    if (layout.above)
        maker.above(*layout.above, state.headerRow);
    maker.header(sheet.names, state.headerRow);
    maker.end();
    state.add(state.ownPiece, state.headerRow);
}

void WorkbookOutput::prepare(PlannedRows &rows, std::size_t firstRow) const {
    const State &state = *state_;
    // Rows of other formats than the layout's make theirs on write.
    if (!sameFormats(rows.formats, state.layout.formats))
        return;
    PieceMaker maker(state.layout, state.layout.formats, state.layout.styles, rows.piece, firstRow);
    maker.rows(rows);
    maker.end();
}

void WorkbookOutput::write(const PlannedRows &rows) {
    State &state = *state_;
    if (!state.workbook)
        throw WriteError{EBADF}; // written after finish()
    if (rows.piece.firstRow != 0 && rows.piece.firstRow == state.nextRow)
        return state.add(rows.piece, rows.rows);
    const std::span<const FormatStyle> styles = state.stylesOf(rows.formats, rows.cells);
    PieceMaker maker(state.layout, rows.formats, styles, state.ownPiece, state.nextRow);
    maker.rows(rows);
    maker.end();
    state.add(state.ownPiece, rows.rows);
}

void WorkbookOutput::finish() {
    State &state = *state_;
    if (!state.workbook)
        return;
    lxw_workbook *const workbook = std::exchange(state.workbook, nullptr);
    check(workbook_close(workbook)); // frees it whatever comes of it

    // The sheet: its head and its end deflated as pieces around the rows'.
    std::string head, tail;
    Deflater headDeflater(kDeflateLevel, head);
    headDeflater.add(state.head());
    headDeflater.end(false);
    Deflater tailDeflater(kDeflateLevel, tail);
    tailDeflater.add(kSheetEnd);
    tailDeflater.end(true);
    DeflatedData sheet;
    sheet.head = head;
    sheet.bodyFd = state.piecesFd;
    sheet.bodySize = state.piecesSize;
    sheet.tail = tail;
    sheet.crc = combinedCrc(combinedCrc(headDeflater.crc(), state.crc, state.xmlSize),
                            tailDeflater.crc(), tailDeflater.size());
    sheet.size = headDeflater.size() + state.xmlSize + tailDeflater.size();

    writeWithDeflatedEntry(state.libraryFd, state.workbookFd, kSheetPart, sheet);
    copyFile(state.workbookFd, state.outFd);
    for (int *fd : {&state.libraryFd, &state.piecesFd, &state.workbookFd})
        ::close(std::exchange(*fd, -1));
}

} // namespace tovanic::payroll
