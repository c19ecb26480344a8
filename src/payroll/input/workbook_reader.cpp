#include "payroll/input/workbook_reader.h"

#include "payroll/input/workbook/sheet_places.h"
#include "payroll/input/workbook/sheet_rows.h"
#include "payroll/input/workbook/workbook_parts.h"
#include "payroll/input/workbook/xml_part.h"
#include "payroll/text/ascii.h"
#include "payroll/text/errors.h"
#include "payroll/text/shown.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tovanic::payroll {

using namespace workbook;

// The workbook open, and its sheet's rows as its XML is parsed.
struct WorkbookReader::State {
    std::string inputName;
    std::string sheetName;
    std::unique_ptr<zip_t, ArchiveDiscard> archive;
    SharedStrings sharedStrings;
    NumberStyles numberStyles; // whose formats the records point to
    SheetRows rows{inputName, sheetName, sharedStrings, numberStyles};
    std::unique_ptr<PartStream> sheet; // parsed into `rows`, which outlive it
    std::exception_ptr failure;        // thrown once the rows before it are handed out
    bool sheetDone = false;

    // Opens the workbook's parts up to the sheet `wanted` (empty: the first).
    void load(std::string_view wanted);
    void parse(const std::string &partName, XmlHandler &handler) {
        PartStream(archive.get(), partName, inputName, handler).parseAll();
    }
    const SheetEntry &chosen(const std::vector<SheetEntry> &sheets, std::string_view wanted) const;
    void loadStyles(const RelationshipsHandler &relationships);
};

WorkbookReader::~WorkbookReader() = default;

namespace {

constexpr unsigned char kCompoundFileMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool isCompoundFile(std::string_view start) {
    return start.size() >= sizeof kCompoundFileMagic &&
           std::memcmp(start.data(), kCompoundFileMagic, sizeof kCompoundFileMagic) == 0;
}

DataError compoundFileError(const std::string &inputName) {
    return DataError{inputName +
                     ": an encrypted workbook or an old .xls file, which cannot be read (save it "
                     "as .xlsx without a password)"};
}

DataError notZipError(const std::string &inputName, int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    DataError failure{inputName + ": not a workbook (" + zip_error_strerror(&error) + ")"};
    zip_error_fini(&error);
    return failure;
}

} // namespace

WorkbookReader::WorkbookReader(int fd, std::string_view inputName, std::string_view sheet)
    : state_(std::make_unique<State>()) {
    state_->inputName = inputName;
    char start[sizeof kCompoundFileMagic];
    ssize_t got;
    do {
        got = ::pread(fd, start, sizeof start, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0 && errno != ESPIPE)
        throw ReadError{errno};
    if (got > 0 && isCompoundFile(std::string_view(start, static_cast<std::size_t>(got))))
        throw compoundFileError(state_->inputName);
    // The archive's directory is at its end: it is read from a file, where
    // the reader can go back and forth.
    struct stat status;
    if (::fstat(fd, &status) != 0)
        throw ReadError{errno};
    if (!S_ISREG(status.st_mode))
        throw DataError{state_->inputName +
                        ": a workbook is read from a file, not from a pipe or a device (save it "
                        "to a file first)"};
    const int own = ::dup(fd); // libzip closes the descriptor it is given
    if (own < 0)
        throw ReadError{errno};
    int code = 0;
    state_->archive.reset(zip_fdopen(own, ZIP_RDONLY, &code));
    if (!state_->archive) {
        const int error = errno;
        ::close(own);
        if (code == ZIP_ER_READ)
            throw ReadError{error};
        throw notZipError(state_->inputName, code);
    }
    state_->load(sheet);
}

WorkbookReader::WorkbookReader(std::string_view bytes, std::string_view inputName,
                               std::string_view sheet)
    : state_(std::make_unique<State>()) {
    state_->inputName = inputName;
    if (isCompoundFile(bytes))
        throw compoundFileError(state_->inputName);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        throw std::bad_alloc();
    }
    state_->archive.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!state_->archive) {
        zip_source_free(source);
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        throw notZipError(state_->inputName, code);
    }
    zip_error_fini(&error);
    state_->load(sheet);
}

void WorkbookReader::State::load(std::string_view wanted) {
    zip_t *const zip = archive.get();
    WorkbookHandler workbook(inputName);
    parse("xl/workbook.xml", workbook);
    RelationshipsHandler relationships(inputName);
    if (PartStream::exists(zip, "xl/_rels/workbook.xml.rels"))
        parse("xl/_rels/workbook.xml.rels", relationships);
    if (workbook.sheets.empty())
        throw DataError{inputName + ": the workbook has no sheets"};

    const SheetEntry &entry = chosen(workbook.sheets, wanted);
    sheetName = entry.name;
    const auto target = relationships.targets.find(entry.relationship);
    if (target == relationships.targets.end())
        throw DataError{inputName + ": the sheet " + shown(entry.name) +
                        " has no part in the workbook"};

    std::string sharedPart = relationships.sharedStrings;
    if (sharedPart.empty() && PartStream::exists(zip, "xl/sharedStrings.xml"))
        sharedPart = "xl/sharedStrings.xml";
    if (!sharedPart.empty()) {
        SharedStringsHandler strings(inputName, sharedStrings);
        parse(sharedPart, strings);
    }
    sharedStrings.text.shrink_to_fit();
    sharedStrings.ends.shrink_to_fit();
    loadStyles(relationships);

    sheet = std::make_unique<PartStream>(zip, target->second, inputName, rows);
}

// How the cell formats show numbers; without styles, all as General.
void WorkbookReader::State::loadStyles(const RelationshipsHandler &relationships) {
    std::string stylesPart = relationships.styles;
    if (stylesPart.empty() && PartStream::exists(archive.get(), "xl/styles.xml"))
        stylesPart = "xl/styles.xml";
    if (stylesPart.empty())
        return;
    StylesHandler styles(inputName);
    parse(stylesPart, styles);
    numberStyles = styles.numberStyles();
}

// The sheet of that name, or the first.
const SheetEntry &WorkbookReader::State::chosen(const std::vector<SheetEntry> &sheets,
                                                std::string_view wanted) const {
    if (wanted.empty())
        return sheets.front();
    const auto found = std::find_if(sheets.begin(), sheets.end(),
                                    [&](const SheetEntry &entry) { return entry.name == wanted; });
    if (found != sheets.end())
        return *found;
    std::string names;
    for (const SheetEntry &entry : sheets) {
        if (names.size() > 4096) {
            names += ", ...";
            break;
        }
        names += names.empty() ? "" : ", ";
        names += shown(entry.name);
    }
    throw DataError{inputName + ": no sheet named " + shown(wanted) + " (the sheets: " + names +
                    ")"};
}

bool WorkbookReader::read(SourceRows &into, std::size_t mostRecords, std::size_t mostBytes) {
    State &state = *state_;
    into.split = true;
    into.formats = state.numberStyles.formats;
    std::size_t handed = 0;
    for (;;) {
        if (state.rows.handOut(into, mostRecords, mostBytes, handed))
            return true;
        state.rows.dropHanded();
        if (state.failure)
            std::rethrow_exception(state.failure);
        if (state.sheetDone)
            return false;
        try {
            state.sheetDone = !state.sheet->step();
        } catch (...) {
            state.failure = std::current_exception();
        }
    }
}

void WorkbookReader::beginHeaderSearch() {
    state_->rows.beginHeaderSearch();
}

void WorkbookReader::headerFound(long, std::size_t width) {
    state_->rows.headerFound(width);
}

std::string WorkbookReader::place(long line, std::size_t column) const {
    return sheetPlace(state_->sheetName, line, column);
}

const std::string &WorkbookReader::sheetName() const {
    return state_->sheetName;
}

bool isWorkbookName(std::string_view name) {
    return endsWithIgnoringAsciiCase(name, ".xlsx");
}

} // namespace tovanic::payroll
