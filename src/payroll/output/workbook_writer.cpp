#include "payroll/output/workbook_writer.h"

#include "core/amount_text.h"
#include "payroll/input/temporary_file.h"
#include "payroll/output/output_buffer.h"
#include "payroll/text/ascii.h"
#include "payroll/text/cents_text.h"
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

// A spreadsheet reads _xHHHH_ in a text as the character HHHH, the escape
// the library writes control characters in; one that is in the text itself
// has its underscore escaped so, to come back as it was.
std::string withEscapesKept(std::string_view text) {
    const auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    };
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_' && i + 6 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
            isHex(text[i + 2]) && isHex(text[i + 3]) && isHex(text[i + 4]) && isHex(text[i + 5]) &&
            text[i + 6] == '_')
            kept += "_x005F";
        // U+FFFE and U+FFFF are no characters of XML: a sheet holding one
        // raw is one a spreadsheet cannot open. Escaped as spreadsheets
        // escape what XML cannot hold, they come back as they were.
        if (text.substr(i).starts_with("\xEF\xBF\xBE") ||
            text.substr(i).starts_with("\xEF\xBF\xBF")) {
            kept += text[i + 2] == '\xBE' ? "_xFFFE_" : "_xFFFF_";
            i += 2;
            continue;
        }
        kept += text[i];
    }
    return kept;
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

struct WorkbookOutput::State {
    int outFd;
    std::string outputName;
    std::string directory; // where the library and we keep temporary files
    int fileFd = -1;       // the workbook being built
    lxw_workbook *workbook = nullptr;
    lxw_worksheet *sheet = nullptr;
    lxw_format *header = nullptr;
    lxw_format *amount = nullptr;
    lxw_format *count = nullptr;
    // The number formats of the input's dates and numbers, each made once: the
    // built-in ones by their ids, the workbook's own by their codes.
    std::map<int, lxw_format *> builtInDates;
    std::map<std::string, lxw_format *, std::less<>> codedDates;

    std::size_t inputColumns = 0, planColumns = 0;
    std::vector<bool> numberColumn; // of the input's columns
    std::vector<std::string> names; // the header's, for messages
    std::vector<std::size_t> widths;
    bool widening = true; // the cells written widen their columns
    lxw_row_t nextRow = 0;

    ~State() {
        if (workbook)
            lxw_workbook_free(workbook);
        if (fileFd >= 0)
            ::close(fileFd);
    }

    std::string columnName(std::size_t column) const {
        if (nextRow > 0 && column < names.size() && !names[column].empty())
            return names[column];
        return "column " + std::to_string(column + 1);
    }
    void widen(std::size_t column, std::size_t width) {
        if (!widening)
            return;
        if (column >= widths.size())
            widths.resize(column + 1, 0);
        widths[column] = std::max(widths[column], width);
    }

    void writeText(lxw_col_t column, std::string_view text, lxw_format *format) {
        if (text.empty())
            return;
        if (const std::size_t units = utf16Units(text); units > kMostCellUnits)
            throw dataError(outputName, static_cast<long>(nextRow) + 1,
                            columnName(column) + ": a text of " + std::to_string(units) +
                                " characters, more than a cell holds (" +
                                std::to_string(kMostCellUnits) + ")");
        // The library wants a C string; a cell cannot hold a NUL anyway.
        const std::string copy = withEscapesKept(text);
        check(worksheet_write_string(sheet, nextRow, column, copy.c_str(), format));
        widen(column, shownWidth(text));
    }
    void writeNumber(lxw_col_t column, double number, lxw_format *format, std::size_t width) {
        check(worksheet_write_number(sheet, nextRow, column, number, format));
        widen(column, width);
    }

    // The format that shows a number as `format` does; nullptr for a code
    // longer than the library holds, whose number is then General.
    lxw_format *dateFormat(const NumberFormat &format) {
        if (format.builtIn()) {
            lxw_format *&made = builtInDates[format.id];
            if (!made) {
                made = workbook_add_format(workbook);
                if (!made)
                    throw WriteError{ENOMEM};
                format_set_num_format_index(made, static_cast<std::uint8_t>(format.id));
            }
            return made;
        }
        if (format.code.size() >= LXW_FORMAT_FIELD_LEN)
            return nullptr;
        if (const auto found = codedDates.find(format.code); found != codedDates.end())
            return found->second;
        lxw_format *const made = workbook_add_format(workbook);
        if (!made)
            throw WriteError{ENOMEM};
        format_set_num_format(made, format.code.c_str());
        codedDates.emplace(format.code, made);
        return made;
    }
    void writeDate(lxw_col_t column, double number, const NumberFormat &format) {
        if (lxw_format *const shown = dateFormat(format))
            return writeNumber(
                column, number, shown,
                dateWidth(format.builtIn() ? shownBuiltInDate(format.id) : format.code));
        writeNumber(column, number, nullptr, numberWidth(number));
    }

    // A number in its format of the input, as wide as the format shows it;
    // as General where the input names a built-in format that none is.
    void writeShown(lxw_col_t column, double number, const NumberFormat &format) {
        constexpr int kLastBuiltIn = 81;
        lxw_format *const kept =
            format.builtIn() && format.id > kLastBuiltIn ? nullptr : dateFormat(format);
        if (!kept)
            return writeNumber(column, number, nullptr, numberWidth(number));
        std::string shown;
        format.shown.append(shown, number);
        writeNumber(column, number, kept, shownWidth(shown));
    }

    void writeInputCell(lxw_col_t column, const Cell &cell, std::span<const NumberFormat> formats) {
        double number = 0;
        switch (cell.kind) {
        case CellKind::Empty:
            return;
        case CellKind::Date:
            if (cell.format < formats.size())
                return writeDate(column, cell.number, formats[cell.format]);
            [[fallthrough]]; // a date without its format: its number
        case CellKind::Number:
            if (const NumberFormat *const format = shownFormatOf(cell, formats))
                return writeShown(column, cell.number, *format);
            return writeNumber(column, cell.number, nullptr, numberWidth(cell.number));
        case CellKind::Truth:
            check(worksheet_write_boolean(sheet, nextRow, column, cell.number != 0, nullptr));
            return widen(column, cell.number != 0 ? 4 : 5);
        case CellKind::Text:
            return writeText(column, cell.text, nullptr);
        case CellKind::Field:
            break;
        }
        // A field of a text: a number where the plan reads one.
        if (column < numberColumn.size() && numberColumn[column] &&
            readNumber(trimmed(cell.text), number))
            return writeNumber(column, number, nullptr, numberWidth(number));
        writeText(column, cell.text, nullptr);
    }

    void writePlanValue(lxw_col_t column, const PlanValue &value) {
        char text[kMostCentsBytes];
        switch (value.kind) {
        case PlanValue::Kind::Empty:
            return;
        case PlanValue::Kind::Cents:
            // The nearest double to the amount, as its decimal text reads.
            return writeNumber(column, static_cast<double>(value.whole) / 100, amount,
                               static_cast<std::size_t>(putCents(text, value.whole) - text));
        case PlanValue::Kind::Count:
            return writeNumber(
                column, static_cast<double>(value.whole), count,
                static_cast<std::size_t>(putCount(text, static_cast<int>(value.whole)) - text));
        case PlanValue::Kind::Amount: {
            const std::string shown = amountToText(value.amount);
            if (!std::isfinite(value.amount))
                return writeText(column, shown, nullptr);
            return writeNumber(column, value.amount, amount, shown.size());
        }
        case PlanValue::Kind::Text:
            return writeText(column, value.text(), nullptr);
        }
    }

    void startRow(std::size_t columns) {
        if (nextRow >= LXW_ROW_MAX)
            throw DataError{outputName + ": more rows than a sheet holds (" +
                            std::to_string(LXW_ROW_MAX) + ")"};
        if (columns > LXW_COL_MAX)
            throw DataError{outputName + ": more columns than a sheet holds (" +
                            std::to_string(LXW_COL_MAX) + ")"};
    }
};

WorkbookOutput::WorkbookOutput(int fd, std::string_view outputName, std::string sheetName)
    : state_(std::make_unique<State>()) {
    State &state = *state_;
    state.outFd = fd;
    state.outputName = outputName;
    state.directory = temporaryDirectory();
    state.fileFd = anonymousFile(state.directory);
    // The library writes only to a name: the file's own, through /proc.
    const std::string path = "/proc/self/fd/" + std::to_string(state.fileFd);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // each row goes to a file as soon as it is written
    options.tmpdir = state.directory.data();
    options.use_zip64 = LXW_TRUE; // a workbook may pass 4 GiB
    state.workbook = workbook_new_opt(path.c_str(), &options);
    if (!state.workbook)
        throw WriteError{ENOMEM};
    std::string name = sheetNameFor(sheetName);
    if (workbook_validate_sheet_name(state.workbook, name.c_str()) != LXW_NO_ERROR)
        name = "Sheet1";
    state.sheet = workbook_add_worksheet(state.workbook, name.c_str());
    state.header = workbook_add_format(state.workbook);
    state.amount = workbook_add_format(state.workbook);
    state.count = workbook_add_format(state.workbook);
    if (!state.sheet || !state.header || !state.amount || !state.count)
        throw WriteError{ENOMEM};
    format_set_bold(state.header);
    format_set_num_format(state.amount, "0.00");
    format_set_num_format(state.count, "0");
}

WorkbookOutput::~WorkbookOutput() = default;

void WorkbookOutput::begin(const PlanLayout &layout) {
    State &state = *state_;
    writeAbove(layout);
    state.inputColumns = layout.header.size();
    state.planColumns = layout.planColumns.size();
    state.numberColumn.assign(state.inputColumns, false);
    for (const std::size_t column : layout.numberColumns)
        if (column < state.inputColumns)
            state.numberColumn[column] = true;
    state.startRow(state.inputColumns + state.planColumns);
    lxw_col_t column = 0;
    for (const std::string &name : layout.header)
        state.writeText(column++, name, state.header);
    for (const std::string_view name : layout.planColumns)
        state.writeText(column++, name, state.header);
    state.names = layout.header;
    state.names.insert(state.names.end(), layout.planColumns.begin(), layout.planColumns.end());
    // The header stays in sight, and what is above it.
    worksheet_freeze_panes(state.sheet, state.nextRow + 1, 0);
    ++state.nextRow;
}

// The rows above the header, titles and notes, in their own rows as they
// are: a text's fields as texts. They do not widen the columns, which are
// sized for the payroll's cells; the header goes in its own row after them.
void WorkbookOutput::writeAbove(const PlanLayout &layout) {
    State &state = *state_;
    const auto headerRow =
        static_cast<lxw_row_t>(std::clamp<long>(layout.headerLine, 1, LXW_ROW_MAX) - 1);
    if (layout.above) {
        const SourceRows &above = *layout.above;
        state.widening = false;
        for (std::size_t i = 0; i < above.size(); ++i) {
            if (above.line(i) < 1 || above.line(i) - 1 >= static_cast<long>(headerRow))
                continue;
            state.nextRow = static_cast<lxw_row_t>(above.line(i) - 1);
            lxw_col_t column = 0;
            for (const StoredCell &stored : above.cellsOf(i)) {
                if (column >= LXW_COL_MAX)
                    break;
                Cell cell = above.cell(stored);
                if (cell.kind == CellKind::Field)
                    cell.kind = cell.text.empty() ? CellKind::Empty : CellKind::Text;
                state.writeInputCell(column++, cell, above.formats);
            }
        }
        state.widening = true;
    }
    state.nextRow = headerRow;
}

void WorkbookOutput::write(const PlannedRows &rows) {
    State &state = *state_;
    if (!state.workbook)
        throw WriteError{EBADF}; // written after finish()
    const StoredCell *cell = rows.cells.data();
    const PlanValue *value = rows.values.data();
    for (std::size_t row = 0; row < rows.rows; ++row) {
        state.startRow(state.inputColumns + state.planColumns);
        lxw_col_t column = 0;
        for (std::size_t k = 0; k < state.inputColumns; ++k)
            state.writeInputCell(column++, rows.cell(*cell++), rows.formats);
        for (std::size_t k = 0; k < state.planColumns; ++k)
            state.writePlanValue(column++, *value++);
        ++state.nextRow;
    }
}

void WorkbookOutput::finish() {
    State &state = *state_;
    if (!state.workbook)
        return;
    // The library keeps the columns' widths apart from the rows and writes
    // them before the rows when the workbook is closed, also in
    // constant_memory mode.
    for (std::size_t column = 0; column < state.widths.size(); ++column) {
        const double width = std::clamp(static_cast<double>(state.widths[column]) + kColumnMargin,
                                        kNarrowestColumn, kWidestColumn);
        check(worksheet_set_column(state.sheet, static_cast<lxw_col_t>(column),
                                   static_cast<lxw_col_t>(column), width, nullptr));
    }
    lxw_workbook *const workbook = std::exchange(state.workbook, nullptr);
    check(workbook_close(workbook)); // frees it whatever comes of it

    char buffer[1 << 16];
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(state.fileFd, buffer, sizeof buffer, offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw WriteError{errno};
        }
        if (got == 0)
            break;
        writeAll(state.outFd, buffer, static_cast<std::size_t>(got));
        offset += got;
    }
    ::close(std::exchange(state.fileFd, -1));
}

} // namespace tovanic::payroll
