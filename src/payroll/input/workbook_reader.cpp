#include "payroll/input/workbook_reader.h"

#include "payroll/input/file_kinds.h"
#include "payroll/input/sheet_choice.h"
#include "payroll/input/workbook/sheet_places.h"
#include "payroll/input/workbook/sheet_rows.h"
#include "payroll/input/workbook/workbook_parts.h"
#include "payroll/input/workbook/xml_part.h"
#include "payroll/input/xls/compound_file.h"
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

    // Opens the workbook's parts up to the sheet `wanted` (empty: the one
    // the workbook opens on, or the first visible worksheet).
    void load(std::string_view wanted);
    void parse(const std::string &partName, XmlHandler &handler) {
        PartStream(archive.get(), partName, inputName, handler).parseAll();
    }
    void loadStyles(const RelationshipsHandler &relationships);
};

WorkbookReader::~WorkbookReader() = default;

namespace {

using xls::isCompoundFile;
using xls::kCompoundFileMagic;

// A compound file: an .xls, which is read under its own ending, or a
// workbook encrypted with a password, which cannot be read.
DataError compoundFileError(const std::string &inputName, const xls::FileBytes &file) {
    try {
        const xls::CompoundFile compound(file);
        xls::CompoundStream stream;
        if (compound.open("Workbook", stream))
            return DataError{xlsUnderAnotherName(inputName)};
        if (compound.open("EncryptedPackage", stream))
            return DataError{encryptedMessage(inputName)};
    } catch (const xls::BadCompoundFile &) {
    } catch (const ReadError &) {
    }
    return DataError{inputName + ": an encrypted workbook or an old .xls file, which cannot be "
                                 "read as .xlsx (an .xls is read under a name that ends in .xls; "
                                 "save an encrypted one without a password)"};
}

// An OpenDocument spreadsheet, as its entry `mimetype` or its first entry
// says.
bool isOpenDocument(zip_t *archive) {
    const char *first = zip_get_name(archive, 0, ZIP_FL_ENC_GUESS);
    if (first && std::string_view(first) == "mimetype")
        return true;
    zip_file_t *entry = zip_fopen(archive, "mimetype", 0);
    if (!entry)
        return false;
    char text[64];
    const zip_int64_t got = zip_fread(entry, text, sizeof text);
    zip_fclose(entry);
    return got > 0 && isSpreadsheetMimeType(std::string_view(text, static_cast<std::size_t>(got)));
}

// Two parts of one name, as a spreadsheet compares names (in any case, as
// the parts are looked up here): which of them a reader takes is anyone's
// guess, so the workbook is read by none.
void refuseTwinParts(zip_t *archive, const std::string &inputName) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<std::pair<std::string, zip_uint64_t>> names; // lowered, and the entry
    names.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(count, 0)));
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(std::max<zip_int64_t>(count, 0)); ++i)
        if (const char *name = zip_get_name(archive, i, 0))
            names.emplace_back(lowerAsciiCopy(name), i);
    std::sort(names.begin(), names.end());
    const auto twin =
        std::adjacent_find(names.begin(), names.end(),
                           [](const auto &a, const auto &b) { return a.first == b.first; });
    if (twin != names.end())
        throw DataError{inputName + ": the workbook holds two parts named " +
                        shownPartName(zip_get_name(archive, twin->second, 0))};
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
    char start[kCompoundFileMagic.size()];
    ssize_t got;
    do {
        got = ::pread(fd, start, sizeof start, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0 && errno != ESPIPE)
        throw ReadError{errno};
    if (got > 0 && isCompoundFile(std::string_view(start, static_cast<std::size_t>(got))))
        throw compoundFileError(state_->inputName, xls::FileBytes::ofFile(fd));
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
        throw compoundFileError(state_->inputName, xls::FileBytes::ofMemory(bytes));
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
    refuseTwinParts(zip, inputName);
    if (!PartStream::exists(zip, "xl/workbook.xml") && isOpenDocument(zip))
        throw DataError{openDocumentMessage(inputName)};
    WorkbookHandler workbook(inputName);
    parse("xl/workbook.xml", workbook);
    RelationshipsHandler relationships(inputName);
    if (PartStream::exists(zip, "xl/_rels/workbook.xml.rels"))
        parse("xl/_rels/workbook.xml.rels", relationships);

    // A sheet without a relationship is taken for a worksheet, and told as
    // one without a part once chosen.
    std::vector<SheetTab> tabs;
    tabs.reserve(workbook.sheets.size());
    for (const SheetEntry &entry : workbook.sheets) {
        const auto target = relationships.targets.find(entry.relationship);
        tabs.push_back(
            {entry.name,
             target == relationships.targets.end() ? SheetKind::Worksheet : target->second.kind,
             entry.hidden});
    }
    const SheetEntry &entry =
        workbook.sheets[chosenSheet(tabs, workbook.activeTab, wanted, inputName)];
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

    sheet = std::make_unique<PartStream>(zip, target->second.part, inputName, rows, true);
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
