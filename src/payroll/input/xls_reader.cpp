#include "payroll/input/xls_reader.h"

#include "payroll/input/descriptor.h"
#include "payroll/input/file_kinds.h"
#include "payroll/input/workbook/sheet_places.h"
#include "payroll/input/xls/compound_file.h"
#include "payroll/input/xls/date_texts.h"
#include "payroll/input/xls/freexl_cells.h"
#include "payroll/input/xls/sheet_records.h"
#include "payroll/text/ascii.h"
#include "payroll/text/errors.h"
#include "payroll/text/shown.h"
#include "payroll/text/size_text.h"
#include "payroll/text/utf8.h"

#include <freexl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tovanic::payroll {

namespace {

// The formats of the dates libfreexl tells, first in the records' formats.
enum : std::uint32_t { kDateFormat, kDateTimeFormat, kTimeFormat };

DataError tooLargeError(const std::string &inputName) {
    return DataError{inputName + ": larger than " + sizeText(kMostXlsBytes) +
                     ", the most of an .xls that is read (save it as .xlsx or CSV)"};
}

// The bytes of a pipe or a device, copied into a file in memory that
// libfreexl can open by name.
int copiedToMemory(int fd, const std::string &inputName) {
    const int copy = ::memfd_create("tovanic-plan.xls", MFD_CLOEXEC);
    if (copy < 0)
        throw ReadError{errno};
    std::vector<char> block(std::size_t{1} << 16);
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || (got > 0 && (total += static_cast<std::uint64_t>(got)) > kMostXlsBytes)) {
            const int error = errno;
            ::close(copy);
            if (got < 0)
                throw ReadError{error};
            throw tooLargeError(inputName);
        }
        if (got == 0)
            return copy;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put =
                ::write(copy, block.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                const int error = errno;
                ::close(copy);
                throw ReadError{error == ENOSPC ? ENOMEM : error};
            }
            done += put;
        }
    }
}

} // namespace

// The workbook's records that libfreexl leaves out, the process that reads
// the others with it, and the header as it is known.
struct XlsReader::State {
    std::string inputName;
    std::string sheetName;
    Descriptor copy; // of a pipe's bytes
    xls::Globals globals;
    xls::SheetScan scan;
    std::optional<xls::FreexlCells> freexl;
    std::vector<xls::FreexlCells::Cell> rowCells; // libfreexl's, of the row being added
    std::vector<NumberFormat> formats{{14, {}}, {22, {}}, {21, {}}};
    std::size_t nextScanned = 0; // the first of scan.cells not yet added
    bool headerSeen = false;
    bool searchingHeader = false; // the header's width is not yet known
    bool cellsSeen = false;       // a row with a cell has been read
    std::size_t width = 0;        // of the header

    void open(int fd, std::string_view wanted);
    std::uint16_t chosen(std::string_view wanted);
    std::uint32_t formatIndex(const NumberFormat &format);
    // Appends row `row`, of rowCells and the scan's cells, to `into`; false
    // when it is before any row with a cell.
    bool addRow(SourceRows &into, std::uint32_t row);
};

XlsReader::~XlsReader() = default;

XlsReader::XlsReader(int fd, std::string_view inputName, std::string_view sheet)
    : state_(std::make_unique<State>()) {
    state_->inputName = inputName;
    state_->open(fd, sheet);
}

void XlsReader::State::open(int fd, std::string_view wanted) {
    struct stat status;
    if (::fstat(fd, &status) != 0)
        throw ReadError{errno};
    if (!S_ISREG(status.st_mode)) {
        copy.fd = copiedToMemory(fd, inputName);
        fd = copy.fd;
    } else if (static_cast<std::uint64_t>(status.st_size) > kMostXlsBytes) {
        throw tooLargeError(inputName);
    }

    const xls::FileBytes file = xls::FileBytes::ofFile(fd);
    char start[64] = {};
    const std::size_t got = std::min<std::uint64_t>(sizeof start, file.size);
    if (!file.readAt(start, got, 0) || !xls::isCompoundFile(std::string_view(start, got))) {
        const std::string_view first(start, got);
        if (startsAsOpenDocument(first))
            throw DataError{openDocumentMessage(inputName)};
        if (startsAsZip(first))
            throw DataError{inputName + ": a zip archive, as an .xlsx workbook is: name it with "
                                        "the ending .xlsx"};
        throw DataError{inputName + ": not an Excel 97–2003 workbook (a CSV text is read from a "
                                    "FILE whose name does not end in .xls)"};
    }
    // The sheets, and the records libfreexl leaves out; whether it could
    // read the others at all: a password encrypts them.
    try {
        const xls::CompoundFile compound(file);
        xls::CompoundStream stream;
        if (!compound.open("Workbook", stream)) {
            if (compound.open("EncryptedPackage", stream))
                throw DataError{encryptedMessage(inputName)};
            if (compound.open("Book", stream))
                throw DataError{inputName + ": a workbook of Excel 5.0/95 or older, which is not "
                                            "read (save it as .xlsx)"};
            throw DataError{inputName + ": not a workbook (a compound file without one)"};
        }
        globals = xls::readGlobals(stream);
        if (globals.encrypted)
            throw DataError{encryptedMessage(inputName)};
        const std::uint16_t index = chosen(wanted);
        scan = xls::scanSheet(stream, globals, index);
        // The formats are settled before any record points to them.
        for (xls::RecordCell &cell : scan.cells) {
            if (cell.kind != CellKind::Number)
                continue;
            if (const std::optional<NumberFormat> date = globals.dateFormat(cell.xf)) {
                cell.kind = CellKind::Date;
                cell.format = formatIndex(*date);
                if (globals.dates1904)
                    cell.number += 1462; // 1904-01-01 in the 1900 system
            }
        }
        freexl.emplace(fd, index, scan.storedRows);
    } catch (const xls::FreexlCells::Failure &failure) {
        throw DataError{inputName + ": " + failure.what};
    } catch (const xls::BadCompoundFile &bad) {
        throw DataError{inputName + ": a damaged workbook, which cannot be read (" + bad.what +
                        ")"};
    } catch (const xls::BadRecords &bad) {
        throw DataError{inputName + ": " +
                        (bad.damaged ? "a damaged workbook, which cannot be read (" + bad.what + ")"
                                     : bad.what)};
    }
}

// The index of the sheet of that name, or of the first.
std::uint16_t XlsReader::State::chosen(std::string_view wanted) {
    const std::vector<std::string> &names = globals.sheetNames;
    if (names.empty())
        throw DataError{inputName + ": the workbook has no sheets"};
    if (names.size() > 0xFFFF)
        throw DataError{inputName + ": more sheets than libfreexl counts"};
    if (wanted.empty()) {
        sheetName = names.front();
        return 0;
    }
    const auto found = std::find(names.begin(), names.end(), wanted);
    if (found != names.end()) {
        sheetName = *found;
        return static_cast<std::uint16_t>(found - names.begin());
    }
    std::string listed;
    for (const std::string &name : names) {
        if (listed.size() > 4096) {
            listed += ", ...";
            break;
        }
        listed += listed.empty() ? "" : ", ";
        listed += shown(name);
    }
    throw DataError{inputName + ": no sheet named " + shown(wanted) + " (the sheets: " + listed +
                    ")"};
}

std::uint32_t XlsReader::State::formatIndex(const NumberFormat &format) {
    const auto found = std::find(formats.begin(), formats.end(), format);
    if (found != formats.end())
        return static_cast<std::uint32_t>(found - formats.begin());
    formats.push_back(format);
    return static_cast<std::uint32_t>(formats.size() - 1);
}

namespace {

// A row's cells as they are added to the records: empty cells up to each
// cell's column; a row whose texts pass the limit of a record keeps its
// cells' kinds, not their texts.
class RowCells {
  public:
    RowCells(SourceRows &into)
        : into_(into), cellsBegin_(into.cells.size()), bytesBegin_(into.bytes.size()) {}

    void add(std::size_t column, CellKind kind, std::string_view text = {}, double number = 0,
             std::uint32_t format = 0) {
        if (kind == CellKind::Text && text.empty())
            return; // a string of nothing shows as an empty cell
        padTo(column);
        bytes_ += text.size() + (fields_ > 0 ? 1 : 0);
        if (tooLongAt_ == kNoColumn && bytes_ > kMaxRecordBytes) {
            tooLongAt_ = column;
            faults_.push_back({0, column, "the row is longer than " + sizeText(kMaxRecordBytes)});
            into_.bytes.resize(bytesBegin_);
            for (std::size_t i = cellsBegin_; i < into_.cells.size(); ++i)
                into_.cells[i].begin = static_cast<std::uint32_t>(bytesBegin_),
                into_.cells[i].size = 0;
        }
        into_.addCell(kind, tooLongAt_ == kNoColumn ? text : std::string_view(), number, format);
        ++fields_;
    }
    void fault(std::size_t column, std::string what) {
        faults_.push_back({0, column, std::move(what)});
        add(column, CellKind::Empty);
    }
    void padTo(std::size_t end) {
        for (; fields_ < end; ++fields_) {
            bytes_ += fields_ > 0 ? 1 : 0;
            into_.addCell(CellKind::Empty);
        }
    }
    std::size_t fields() const { return fields_; }
    // Ends the record of the row, padded to `width`.
    void end(std::size_t width, long line) {
        padTo(width);
        std::stable_sort(faults_.begin(), faults_.end(),
                         [](const auto &a, const auto &b) { return a.column < b.column; });
        for (SourceRows::CellError &fault : faults_) {
            fault.record = into_.records.size();
            into_.errors.push_back(std::move(fault));
        }
        into_.endRecord(line);
    }
    // Drops the cells added: a row before the header.
    void drop() {
        into_.cells.resize(cellsBegin_);
        into_.bytes.resize(bytesBegin_);
    }

  private:
    SourceRows &into_;
    std::size_t cellsBegin_, bytesBegin_;
    std::size_t fields_ = 0;
    std::size_t bytes_ = 0; // the row's texts and a separator between cells
    std::size_t tooLongAt_ = kNoColumn;
    std::vector<SourceRows::CellError> faults_; // `record` set as the row ends
};

// Adds a cell the records hold and libfreexl leaves out: a formula, a
// truth value or an error.
void addRecordCell(RowCells &cells, const xls::RecordCell &cell, std::string_view texts) {
    if (!cell.error.empty())
        cells.fault(cell.column, cell.error.front() == '#'
                                     ? "the cell holds the error " + std::string(cell.error)
                                     : std::string(cell.error));
    else if (cell.kind == CellKind::Text)
        cells.add(cell.column, CellKind::Text, texts.substr(cell.textBegin, cell.textSize));
    else if (cell.kind != CellKind::Empty)
        cells.add(cell.column, cell.kind, {}, cell.number, cell.format);
}

// Adds a cell as libfreexl gives it.
void addFreexlCell(RowCells &cells, const xls::FreexlCells::Cell &value, bool dates1904) {
    switch (value.type) {
    case FREEXL_CELL_INT:
        cells.add(value.column, CellKind::Number, {}, value.number);
        break;
    case FREEXL_CELL_DOUBLE:
        if (std::isfinite(value.number))
            cells.add(value.column, CellKind::Number, {}, value.number);
        else
            cells.fault(value.column, "a number that is not finite");
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        if (firstInvalidUtf8(value.text) != std::string_view::npos)
            cells.fault(value.column, "a text that is not UTF-8");
        else
            cells.add(value.column, CellKind::Text, value.text);
        break;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
        const std::optional<double> serial = xls::serialOfDateText(value.text, dates1904);
        if (!serial)
            cells.fault(value.column, shown(value.text) + " is not a date a cell can hold");
        else
            cells.add(value.column, CellKind::Date, {}, *serial,
                      value.type == FREEXL_CELL_DATE       ? kDateFormat
                      : value.type == FREEXL_CELL_DATETIME ? kDateTimeFormat
                                                           : kTimeFormat);
        break;
    }
    default:
        break;
    }
}

} // namespace

bool XlsReader::State::addRow(SourceRows &into, std::uint32_t row) {
    RowCells cells(into);
    const auto &scanned = scan.cells;
    while (nextScanned < scanned.size() && scanned[nextScanned].row < row)
        ++nextScanned;
    std::size_t k = nextScanned;
    // The two lists by column; where both have a cell, the records' holds
    // what libfreexl left out.
    auto given = rowCells.cbegin();
    while ((k < scanned.size() && scanned[k].row == row) || given != rowCells.cend()) {
        if (k < scanned.size() && scanned[k].row == row &&
            (given == rowCells.cend() || scanned[k].column <= given->column)) {
            const xls::RecordCell &cell = scanned[k++];
            if (given != rowCells.cend() && given->column == cell.column)
                ++given;
            addRecordCell(cells, cell, scan.texts);
        } else {
            addFreexlCell(cells, *given++, globals.dates1904);
        }
    }
    nextScanned = k;
    if (!headerSeen && !cellsSeen) {
        if (cells.fields() == 0) {
            cells.drop();
            return false; // no cell holds anything: not yet the header, nor above it
        }
        cellsSeen = true;
        if (!searchingHeader) {
            headerSeen = true;
            width = cells.fields();
        }
    }
    // Rows read while the header is looked for have as many cells as they hold.
    cells.end(headerSeen ? width : 0, static_cast<long>(row) + 1);
    return true;
}

bool XlsReader::read(SourceRows &into, std::size_t mostRecords, std::size_t mostBytes) {
    State &state = *state_;
    into.split = true;
    into.formats = state.formats;
    std::size_t handed = 0;
    try {
        std::uint32_t row = 0;
        while (state.freexl->next(row, state.rowCells)) {
            if (!state.addRow(into, row))
                continue;
            if (++handed >= mostRecords || into.heldBytes() >= mostBytes)
                return true;
        }
    } catch (const xls::FreexlCells::Failure &failure) {
        throw DataError{state.inputName + ": " + failure.what};
    }
    return false;
}

void XlsReader::beginHeaderSearch() {
    state_->searchingHeader = !state_->headerSeen;
}

void XlsReader::headerFound(long, std::size_t width) {
    state_->searchingHeader = false;
    state_->headerSeen = true;
    state_->width = width;
}

std::string XlsReader::place(long line, std::size_t column) const {
    return workbook::sheetPlace(state_->sheetName, line, column);
}

const std::string &XlsReader::sheetName() const {
    return state_->sheetName;
}

bool isXlsName(std::string_view name) {
    return endsWithIgnoringAsciiCase(name, ".xls");
}

} // namespace tovanic::payroll
