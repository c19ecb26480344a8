#include "payroll/input/xls/sheet_records.h"

#include "payroll/input/workbook/date_formats.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

namespace tovanic::payroll::xls {

namespace {

// The record types read, of [MS-XLS].
enum : std::uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kRString = 0x00D6,
    kXf = 0x00E0,
    kLabelSst = 0x00FD,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRow = 0x0208,
    kRk = 0x027E,
    kFormat = 0x041E,
    kBof = 0x0809,
};
constexpr std::uint16_t kBiff8 = 0x0600;
constexpr std::size_t kRows = 65536;
constexpr std::size_t kColumns = 256; // A to IV
static_assert(std::endian::native == std::endian::little, "numbers are taken as stored");

std::uint16_t u16At(const std::vector<unsigned char> &body, std::size_t at) {
    return at + 2 <= body.size() ? static_cast<std::uint16_t>(body[at] | body[at + 1] << 8) : 0;
}
std::uint32_t u32At(const std::vector<unsigned char> &body, std::size_t at) {
    return static_cast<std::uint32_t>(u16At(body, at)) |
           static_cast<std::uint32_t>(u16At(body, at + 2)) << 16;
}

struct Record {
    std::uint16_t type = 0;
    std::vector<unsigned char> body;
};

// The next record; false at the end of the stream.
bool nextRecord(CompoundStream &stream, Record &record) {
    unsigned char head[4];
    if (!stream.read(head, sizeof head))
        return false;
    record.type = static_cast<std::uint16_t>(head[0] | head[1] << 8);
    record.body.resize(static_cast<std::size_t>(head[2] | head[3] << 8));
    if (!stream.read(record.body.data(), record.body.size()))
        throw BadRecords{"a record cut short by the end of its stream"};
    return true;
}

// The text of an error value's code.
std::string_view errorText(std::uint8_t code) {
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    case 0x2A:
        return "#N/A";
    default:
        return "#GETTING_DATA";
    }
}

struct IconvClose {
    void operator()(void *cd) const { ::iconv_close(static_cast<iconv_t>(cd)); }
};

// Texts of UTF-16 code units as UTF-8.
class Utf16Text {
  public:
    Utf16Text() {
        const iconv_t cd = ::iconv_open("UTF-8", "UTF-16LE");
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw std::bad_alloc();
        cd_.reset(cd);
    }
    // Appends the units (two bytes each, little-endian) to `into`; false
    // when they are not UTF-16 (half of a pair alone).
    bool append(const std::string &units, std::string &into) {
        ::iconv(static_cast<iconv_t>(cd_.get()), nullptr, nullptr, nullptr, nullptr);
        char *in = const_cast<char *>(units.data());
        std::size_t inLeft = units.size();
        const std::size_t from = into.size();
        into.resize(from + units.size() * 2 + 4); // three bytes for every two, at most
        char *out = into.data() + from;
        std::size_t outLeft = into.size() - from;
        const bool good = ::iconv(static_cast<iconv_t>(cd_.get()), &in, &inLeft, &out, &outLeft) !=
                          static_cast<std::size_t>(-1);
        into.resize(good ? into.size() - outLeft : from);
        return good;
    }

  private:
    std::unique_ptr<void, IconvClose> cd_;
};

// Appends `count` characters of a string's body at `at` to `units` as UTF-16
// code units: one byte each (the high byte zero) or two; how many bytes
// that took.
std::size_t takeCharacters(const std::vector<unsigned char> &body, std::size_t at,
                           std::size_t count, bool wide, std::string &units) {
    const std::size_t width = wide ? 2 : 1;
    count = std::min(count, at < body.size() ? (body.size() - at) / width : 0);
    for (std::size_t i = 0; i < count; ++i) {
        units += static_cast<char>(body[at + i * width]);
        units += wide ? static_cast<char>(body[at + i * width + 1]) : '\0';
    }
    return count * width;
}

// Whether the record is of a row or of a cell, which marks its row stored.
bool isRowOrCell(std::uint16_t type) {
    switch (type) {
    case kRow:
    case kBlank:
    case kMulBlank:
    case kNumber:
    case kRk:
    case kMulRk:
    case kLabel:
    case kLabelSst:
    case kRString:
    case kBoolErr:
    case kFormula:
        return true;
    default:
        return false;
    }
}

// The cells of a sheet's records, one record at a time.
class SheetScanner {
  public:
    explicit SheetScanner(SheetScan &scan) : scan_(scan) {}

    // Takes the sheet's next record; false at the sheet's end.
    bool take(const Record &record) {
        if (record.type == kBof) {
            ++depth_;
            return true;
        }
        if (record.type == kEof)
            return depth_-- != 0;
        if (depth_ > 0)
            return true;
        if (!takeTextPart(record) && isRowOrCell(record.type))
            takeCell(record);
        return true;
    }
    // The records have ended.
    void finish() {
        if (awaitingText_ != kNone)
            endText();
    }

  private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    bool takeTextPart(const Record &record);
    void takeCell(const Record &record);
    void takeFormulaValue(const unsigned char *value, RecordCell &cell);
    void endText();

    SheetScan &scan_;
    Utf16Text utf16_;
    std::size_t awaitingText_ = kNone; // a formula's text, in the STRING after it
    std::string units_;                // of the text being read
    std::size_t unitsLeft_ = 0;        // characters of it in CONTINUE records
    int depth_ = 0;                    // inside an embedded chart's records
};

// Takes the record when it holds a part of the text awaited; false when
// it does not.
bool SheetScanner::takeTextPart(const Record &record) {
    if (record.type == kContinue && awaitingText_ != kNone && unitsLeft_ > 0) {
        // The rest of the text, after a byte that says how wide.
        const bool wide = !record.body.empty() && (record.body[0] & 1) != 0;
        const std::size_t before = units_.size();
        takeCharacters(record.body, 1, unitsLeft_, wide, units_);
        unitsLeft_ -= (units_.size() - before) / 2;
        if (unitsLeft_ == 0 || units_.size() == before)
            endText();
        return true;
    }
    if (record.type == kString && awaitingText_ != kNone) {
        const std::size_t count = u16At(record.body, 0);
        const bool wide = record.body.size() > 2 && (record.body[2] & 1) != 0;
        takeCharacters(record.body, 3, count, wide, units_);
        unitsLeft_ = count - units_.size() / 2;
        if (unitsLeft_ == 0)
            endText();
        return true;
    }
    return false;
}

// A record of a row or a cell: its row is stored; a formula's value, a
// truth value or an error value is kept.
void SheetScanner::takeCell(const Record &record) {
    if (awaitingText_ != kNone)
        endText(); // a text of a formula that came without its STRING
    const std::uint16_t row = u16At(record.body, 0);
    const std::uint16_t column = u16At(record.body, 2);
    if (record.body.size() < 4 || (record.type != kRow && column >= kColumns))
        return;
    scan_.storedRows[row] = true;
    if (record.type != kBoolErr && record.type != kFormula)
        return;
    if (record.body.size() < (record.type == kFormula ? 14u : 8u))
        throw BadRecords{"a cell's record cut short"};
    RecordCell cell;
    cell.row = row;
    cell.column = column;
    cell.xf = u16At(record.body, 4);
    const unsigned char *value = record.body.data() + 6;
    if (record.type != kBoolErr)
        takeFormulaValue(value, cell);
    else if (value[1] != 0)
        cell.error = errorText(value[0]);
    else
        cell.kind = CellKind::Truth, cell.number = value[0] != 0 ? 1 : 0;
    scan_.cells.push_back(cell);
}

// The 8 bytes of a formula's value: a number, or what they say instead.
void SheetScanner::takeFormulaValue(const unsigned char *value, RecordCell &cell) {
    if (value[6] == 0xFF && value[7] == 0xFF) {
        // Not a number: what its first byte says.
        switch (value[0]) {
        case 0: // a text, in the STRING record after it
            awaitingText_ = scan_.cells.size();
            break;
        case 1:
            cell.kind = CellKind::Truth, cell.number = value[2] != 0 ? 1 : 0;
            break;
        case 2:
            cell.error = errorText(value[2]);
            break;
        default: // a text of nothing
            break;
        }
        return;
    }
    std::memcpy(&cell.number, value, sizeof cell.number); // little-endian, as the host
    if (std::isfinite(cell.number))
        cell.kind = CellKind::Number;
    else
        cell.error = "a number that is not finite";
}

// The text awaited is whole: its cell holds it.
void SheetScanner::endText() {
    RecordCell &cell = scan_.cells[awaitingText_];
    cell.textBegin = static_cast<std::uint32_t>(scan_.texts.size());
    if (utf16_.append(units_, scan_.texts)) {
        cell.kind = CellKind::Text;
        cell.textSize = static_cast<std::uint32_t>(scan_.texts.size() - cell.textBegin);
    } else {
        cell.kind = CellKind::Empty;
        cell.error = "a text that is not UTF-16 (half of a pair of surrogates)";
    }
    awaitingText_ = kNone;
    units_.clear();
    unitsLeft_ = 0;
}

// Sorts the cells by row and column; of a cell stored twice, the later one
// is kept.
void keepLastOfEach(std::vector<RecordCell> &cells) {
    std::stable_sort(cells.begin(), cells.end(), [](const auto &a, const auto &b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    const auto same = [](const RecordCell &a, const RecordCell &b) {
        return a.row == b.row && a.column == b.column;
    };
    std::vector<RecordCell> unique;
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (i + 1 == cells.size() || !same(cells[i], cells[i + 1]))
            unique.push_back(cells[i]);
    cells = std::move(unique);
}

} // namespace

std::optional<NumberFormat> Globals::dateFormat(std::uint16_t xf) const {
    if (xf >= cellFormats.size())
        return std::nullopt;
    const int id = cellFormats[xf];
    const auto own = std::find_if(formatCodes.begin(), formatCodes.end(),
                                  [&](const auto &code) { return code.first == id; });
    if (own != formatCodes.end()) {
        if (workbook::isDateFormatCode(own->second))
            return NumberFormat{id, own->second};
        return std::nullopt;
    }
    if (workbook::isBuiltInDateFormat(id))
        return NumberFormat{id, {}};
    return std::nullopt;
}

Globals readGlobals(CompoundStream &stream) {
    Globals globals;
    Utf16Text utf16;
    Record record;
    if (!nextRecord(stream, record) || record.type != kBof)
        throw BadRecords{"its records do not start as a workbook's"};
    if (u16At(record.body, 0) != kBiff8)
        throw BadRecords{"a workbook of Excel 5.0/95 or older, which is not read", false};
    while (nextRecord(stream, record)) {
        switch (record.type) {
        case kEof:
            return globals;
        case kFilePass:
            globals.encrypted = true;
            return globals;
        case kDateMode:
            globals.dates1904 = u16At(record.body, 0) == 1;
            break;
        case kXf:
            globals.cellFormats.push_back(u16At(record.body, 2));
            break;
        case kFormat: {
            // Its id, then a count of characters and a byte of options.
            const bool wide = record.body.size() > 4 && (record.body[4] & 1) != 0;
            std::string units, code;
            takeCharacters(record.body, 5, u16At(record.body, 2), wide, units);
            if (utf16.append(units, code))
                globals.formatCodes.emplace_back(u16At(record.body, 0), std::move(code));
            break;
        }
        case kBoundSheet: {
            // Where its records start, two bytes of its state and kind, then
            // its name: a count of characters, a byte of options, them.
            std::string units, name;
            const std::size_t count = record.body.size() > 6 ? record.body[6] : 0;
            const bool wide = record.body.size() > 7 && (record.body[7] & 1) != 0;
            takeCharacters(record.body, 8, count, wide, units);
            if (!utf16.append(units, name))
                throw BadRecords{"a sheet's name that is not UTF-16"};
            globals.sheetOffsets.push_back(u32At(record.body, 0));
            globals.sheetNames.push_back(std::move(name));
            break;
        }
        default:
            break;
        }
    }
    throw BadRecords{"its stream ends before its first sheet"};
}

SheetScan scanSheet(CompoundStream &stream, const Globals &globals, std::size_t index) {
    SheetScan scan;
    scan.storedRows.assign(kRows, false);
    if (index >= globals.sheetOffsets.size())
        return scan;
    stream.seek(globals.sheetOffsets[index]);
    Record record;
    if (!nextRecord(stream, record) || record.type != kBof)
        throw BadRecords{"a sheet whose records do not start where the workbook says"};
    SheetScanner scanner(scan);
    while (nextRecord(stream, record) && scanner.take(record)) {
    }
    scanner.finish();
    keepLastOfEach(scan.cells);
    return scan;
}

} // namespace tovanic::payroll::xls
