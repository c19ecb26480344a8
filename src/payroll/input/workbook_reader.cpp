#include "payroll/input/workbook_reader.h"

#include "payroll/input/csv_fields.h"
#include "payroll/text/ascii.h"
#include "payroll/text/errors.h"
#include "payroll/text/shown.h"
#include "payroll/text/size_text.h"
#include "payroll/text/utf8.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tovanic::payroll {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{64} << 10; // inflated and parsed at a time
// A small zip can inflate to gigabytes: what is kept of a part is bounded.
constexpr std::size_t kMostSharedStringBytes = std::size_t{256} << 20;
constexpr std::size_t kMostListBytes = std::size_t{16} << 20; // sheet names, relationships
// Expat holds a whole tag before it reports it; a part with nothing to report
// for this long is taken as one that would make it hold too much.
constexpr std::size_t kMostBytesWithoutEvent = std::size_t{16} << 20;
// The rows parsed before the parser waits for them to be handed out.
constexpr std::size_t kPendingBytes = std::size_t{1} << 20;
constexpr std::size_t kPendingRecords = 4096;
constexpr std::size_t kColumns = 16384; // A to XFD
constexpr long kRows = 1048576;
// A cell's text is kept up to just past what a record may hold.
constexpr std::size_t kMostCellBytes = CsvFields::kMaxRecordBytes + 1;

constexpr XML_Char kNamespaceEnd = '\x01'; // between a name's namespace and its local name

std::string_view localName(const XML_Char *name) {
    const std::string_view whole(name);
    const std::size_t end = whole.rfind(kNamespaceEnd);
    return end == std::string_view::npos ? whole : whole.substr(end + 1);
}

const XML_Char *attribute(const XML_Char **attributes, std::string_view name) {
    for (; *attributes; attributes += 2)
        if (localName(attributes[0]) == name)
            return attributes[1];
    return nullptr;
}

// The code unit of an escape _xHHHH_ at `at`, or -1.
long escapeAt(std::string_view text, std::size_t at) {
    if (at + 7 > text.size() || text[at] != '_' || (text[at + 1] != 'x' && text[at + 1] != 'X') ||
        text[at + 6] != '_')
        return -1;
    unsigned value = 0;
    const char *digits = text.data() + at + 2;
    const auto [end, error] = std::from_chars(digits, digits + 4, value, 16);
    return error == std::errc() && end == digits + 4 ? static_cast<long>(value) : -1;
}

// Workbooks write the characters XML cannot hold as _xHHHH_ (UTF-16 code
// units), and an underscore that would start one as _x005F_.
void decodeEscapes(std::string &text) {
    if (text.find('_') == std::string::npos)
        return;
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const long unit = escapeAt(text, i);
        if (unit < 0) {
            decoded += text[i++];
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const long low = escapeAt(text, i + 7);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(decoded, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                        (static_cast<char32_t>(low) - 0xDC00));
                i += 14;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            decoded += text[i++]; // half a pair is no character: kept as written
            continue;
        }
        appendUtf8(decoded, static_cast<char32_t>(unit));
        i += 7;
    }
    text = std::move(decoded);
}

// A number cell's value; false when it is no finite number.
bool numberOf(std::string_view value, double &number) {
    value = trimmed(value, kXmlSpace);
    if (!value.empty() && value.front() == '+')
        value.remove_prefix(1);
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    return error == std::errc() && end == value.data() + value.size() && number - number == 0;
}

std::string columnLetters(std::size_t column) {
    std::string letters;
    for (std::size_t rest = column + 1; rest > 0; rest = (rest - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (rest - 1) % 26));
    return letters;
}

enum class Reference { Good, Malformed, BeyondColumns };

// "C7": column 2, row 7.
Reference parseReference(std::string_view text, std::size_t &column, long &row) {
    std::size_t letters = 0;
    std::size_t value = 0;
    for (; letters < text.size(); ++letters) {
        char c = text[letters];
        c = lowerAscii(c);
        if (c < 'a' || c > 'z')
            break;
        if (value <= kColumns)
            value = value * 26 + static_cast<std::size_t>(c - 'a' + 1);
    }
    const std::string_view digits = text.substr(letters);
    long number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (letters == 0 || digits.empty() || digits.front() < '1' || digits.front() > '9' ||
        error != std::errc() || end != digits.data() + digits.size() || number > kRows)
        return Reference::Malformed;
    if (value > kColumns)
        return Reference::BeyondColumns;
    column = value - 1;
    row = number;
    return Reference::Good;
}

bool plainSheetName(std::string_view name) {
    if (name.empty() || (name.front() >= '0' && name.front() <= '9'))
        return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (!(byte >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
              (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

std::string sheetPlace(std::string_view sheet, long line, std::size_t column) {
    std::string place;
    if (plainSheetName(sheet)) {
        place = sheet;
    } else {
        // As a spreadsheet writes it: quoted, a quote inside doubled; and
        // with what a terminal would not show escaped as messages do.
        std::string quoted;
        for (const char c : sheet) {
            if (c == '\'')
                quoted += '\'';
            quoted += c;
        }
        const std::string escaped = shown(quoted);
        place = '\'' + escaped.substr(1, escaped.size() - 2) + '\'';
    }
    place += '!';
    if (column == kNoColumn) {
        place += std::to_string(line) + ':' + std::to_string(line);
    } else {
        place += columnLetters(column);
        place += std::to_string(line);
    }
    return place;
}

// The part a relationship's target names, from the package's root.
std::string resolvedTarget(std::string_view base, std::string_view target) {
    std::string path;
    if (!target.empty() && target.front() == '/')
        target.remove_prefix(1);
    else
        path = base;
    path += target;
    std::vector<std::string_view> segments;
    std::string_view rest(path);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
    }
    std::string resolved;
    for (const std::string_view segment : segments) {
        if (!resolved.empty())
            resolved += '/';
        resolved += segment;
    }
    return resolved;
}

struct ArchiveDiscard {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct PartClose {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
struct ParserFree {
    void operator()(XML_ParserStruct *parser) const { XML_ParserFree(parser); }
};

// A part's name in a message: as it is, unless a relationship gave it
// characters that would not keep the message on one line.
std::string shownPartName(const std::string &name) {
    const bool plain = std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    return plain ? name : shown(name);
}

// What a part's elements and text are to its reader, by local name.
class XmlHandler {
  public:
    virtual void start(std::string_view name, const XML_Char **attributes) = 0;
    virtual void end(std::string_view name) = 0;
    virtual void text(std::string_view) {}

    virtual ~XmlHandler() = default;
};

// One part of the archive inflated and parsed a block at a time.
class PartStream {
  public:
    PartStream(zip_t *archive, std::string partName, const std::string &inputName,
               XmlHandler &handler)
        : partName_(std::move(partName)), shownName_(shownPartName(partName_)),
          inputName_(inputName), handler_(handler), block_(new char[kBlockBytes]) {
        const zip_int64_t index = zip_name_locate(archive, partName_.c_str(), ZIP_FL_NOCASE);
        if (index < 0)
            throw DataError{inputName_ + (partName_ == "xl/workbook.xml"
                                              ? ": not a workbook (it has no " + shownName_ + ")"
                                              : ": the workbook has no part " + shownName_)};
        file_.reset(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
        if (!file_)
            throwZipError(zip_get_error(archive));
        parser_.reset(XML_ParserCreateNS(nullptr, kNamespaceEnd));
        if (!parser_)
            throw std::bad_alloc();
        XML_SetUserData(parser_.get(), this);
        XML_SetElementHandler(parser_.get(), onStart, onEnd);
        XML_SetCharacterDataHandler(parser_.get(), onText);
        XML_SetStartDoctypeDeclHandler(parser_.get(), onDoctype);
    }

    static bool exists(zip_t *archive, const std::string &partName) {
        return zip_name_locate(archive, partName.c_str(), ZIP_FL_NOCASE) >= 0;
    }

    // Parses the next block, or on from where the reader paused. False once
    // the part has been parsed to its end.
    bool step() {
        if (done_)
            return false;
        XML_Status status;
        if (paused_) {
            paused_ = false;
            status = XML_ResumeParser(parser_.get());
        } else {
            const zip_int64_t got = zip_fread(file_.get(), block_.get(), kBlockBytes);
            if (got < 0)
                throwZipError(zip_file_get_error(file_.get()));
            fed_ += got;
            final_ = got == 0;
            status = XML_Parse(parser_.get(), block_.get(), static_cast<int>(got), final_);
        }
        if (status == XML_STATUS_ERROR) {
            if (failure_)
                throw *failure_;
            throw DataError{inputName_ + ": " + shownName_ + ": " +
                            XML_ErrorString(XML_GetErrorCode(parser_.get())) + " on line " +
                            std::to_string(XML_GetCurrentLineNumber(parser_.get()))};
        }
        if (status == XML_STATUS_SUSPENDED) {
            paused_ = true;
            return true;
        }
        if (fed_ - lastEvent_ > static_cast<long long>(kMostBytesWithoutEvent))
            throw DataError{inputName_ + ": " + shownName_ + ": an XML tag longer than " +
                            sizeText(kMostBytesWithoutEvent)};
        if (final_)
            done_ = true;
        return !done_;
    }

    void parseAll() {
        while (step()) {
        }
    }

    // From a handler: the part cannot be read on.
    void fail(DataError failure) {
        if (failure_)
            return;
        failure_ = std::move(failure);
        XML_StopParser(parser_.get(), XML_FALSE);
    }
    // From a handler: step() returns once this event is handled.
    void pause() {
        XML_ParsingStatus status;
        XML_GetParsingStatus(parser_.get(), &status);
        if (status.parsing == XML_PARSING)
            XML_StopParser(parser_.get(), XML_TRUE);
    }

    // The part's name as messages show it.
    const std::string &shownName() const { return shownName_; }

  private:
    [[noreturn]] void throwZipError(zip_error_t *error) const {
        if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_zip(error) == ZIP_ER_READ)
            throw ReadError{zip_error_code_system(error)};
        throw DataError{inputName_ + ": " + shownName_ + ": " + zip_error_strerror(error)};
    }

    bool noteEvent() {
        lastEvent_ = XML_GetCurrentByteIndex(parser_.get());
        return !failure_;
    }
    static void XMLCALL onStart(void *data, const XML_Char *name, const XML_Char **attributes) {
        auto *self = static_cast<PartStream *>(data);
        if (self->noteEvent())
            self->handler_.start(localName(name), attributes);
    }
    static void XMLCALL onEnd(void *data, const XML_Char *name) {
        auto *self = static_cast<PartStream *>(data);
        if (self->noteEvent())
            self->handler_.end(localName(name));
    }
    static void XMLCALL onText(void *data, const XML_Char *text, int length) {
        auto *self = static_cast<PartStream *>(data);
        if (self->noteEvent())
            self->handler_.text(std::string_view(text, static_cast<std::size_t>(length)));
    }
    // The parts of a workbook have no document type; one with a document
    // type could make the parser expand entities without end.
    static void XMLCALL onDoctype(void *data, const XML_Char *, const XML_Char *, const XML_Char *,
                                  int) {
        auto *self = static_cast<PartStream *>(data);
        self->fail(DataError{self->inputName_ + ": " + self->shownName_ +
                             ": a document type, which a workbook's parts do not have"});
    }

    std::string partName_;
    std::string shownName_;
    const std::string &inputName_;
    XmlHandler &handler_;
    std::unique_ptr<zip_file_t, PartClose> file_;
    std::unique_ptr<XML_ParserStruct, ParserFree> parser_;
    std::unique_ptr<char[]> block_;
    std::optional<DataError> failure_;
    long long fed_ = 0;
    long long lastEvent_ = 0;
    bool final_ = false;
    bool paused_ = false;
    bool done_ = false;
};

// The text of a string item (<si>, <is>): its <t>, or the <t> of its runs,
// without the phonetic runs; kept up to `most` bytes.
class StringItem {
  public:
    void start(std::string_view name) {
        if (name == "rPh")
            ++phoneticDepth_;
        else if (name == "t" && phoneticDepth_ == 0)
            inText_ = true;
    }
    void end(std::string_view name) {
        if (name == "rPh" && phoneticDepth_ > 0)
            --phoneticDepth_;
        else if (name == "t")
            inText_ = false;
    }
    // False when the text went past `most`.
    bool text(std::string_view data, std::size_t most) {
        if (!inText_)
            return true;
        if (text_.size() + data.size() > most) {
            text_.append(data.substr(0, most - std::min(most, text_.size())));
            return false;
        }
        text_ += data;
        return true;
    }
    // The text decoded; the item is empty again after.
    std::string take() {
        decodeEscapes(text_);
        std::string taken = std::move(text_);
        text_.clear();
        phoneticDepth_ = 0;
        inText_ = false;
        return taken;
    }
    void clear() { take(); }

  private:
    std::string text_;
    int phoneticDepth_ = 0;
    bool inText_ = false;
};

struct SheetEntry {
    std::string name;
    std::string relationship;
};

class WorkbookHandler : public XmlHandler {
  public:
    explicit WorkbookHandler(PartStream *&stream, const std::string &inputName)
        : stream_(stream), inputName_(inputName) {}
    void start(std::string_view name, const XML_Char **attributes) override {
        if (name != "sheet")
            return;
        const XML_Char *sheetName = attribute(attributes, "name");
        const XML_Char *id = attribute(attributes, "id");
        SheetEntry entry{sheetName ? sheetName : "", id ? id : ""};
        kept_ += entry.name.size() + entry.relationship.size() + sizeof entry;
        if (kept_ > kMostListBytes)
            stream_->fail(
                DataError{inputName_ + ": xl/workbook.xml: more sheets than can be held"});
        else
            sheets.push_back(std::move(entry));
    }
    void end(std::string_view) override {}

    std::vector<SheetEntry> sheets;

  private:
    PartStream *&stream_;
    const std::string &inputName_;
    std::size_t kept_ = 0;
};

class RelationshipsHandler : public XmlHandler {
  public:
    RelationshipsHandler(PartStream *&stream, const std::string &inputName)
        : stream_(stream), inputName_(inputName) {}
    void start(std::string_view name, const XML_Char **attributes) override {
        if (name != "Relationship")
            return;
        const XML_Char *id = attribute(attributes, "Id");
        const XML_Char *target = attribute(attributes, "Target");
        const XML_Char *type = attribute(attributes, "Type");
        const XML_Char *mode = attribute(attributes, "TargetMode");
        if (!id || !target || (mode && std::string_view(mode) == "External"))
            return;
        std::string part = resolvedTarget("xl/", target);
        if (type && std::string_view(type).ends_with("/sharedStrings"))
            sharedStrings = part;
        kept_ += std::strlen(id) + part.size() + 64;
        if (kept_ > kMostListBytes)
            stream_->fail(DataError{inputName_ +
                                    ": xl/_rels/workbook.xml.rels: more relationships than can "
                                    "be held"});
        else
            targets.emplace(id, std::move(part));
    }
    void end(std::string_view) override {}

    std::map<std::string, std::string, std::less<>> targets;
    std::string sharedStrings;

  private:
    PartStream *&stream_;
    const std::string &inputName_;
    std::size_t kept_ = 0;
};

// The shared strings, one after another in one text.
struct SharedStrings {
    std::string text;
    std::vector<std::size_t> ends;

    std::size_t size() const { return ends.size(); }
    std::string_view at(std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : ends[index - 1];
        return std::string_view(text).substr(begin, ends[index] - begin);
    }
};

class SharedStringsHandler : public XmlHandler {
  public:
    SharedStringsHandler(PartStream *&stream, const std::string &inputName, SharedStrings &strings)
        : stream_(stream), inputName_(inputName), strings_(strings) {}
    void start(std::string_view name, const XML_Char **) override {
        if (name == "si") {
            inItem_ = true;
            item_.clear();
        } else if (inItem_) {
            item_.start(name);
        }
    }
    void end(std::string_view name) override {
        if (!inItem_)
            return;
        if (name != "si") {
            item_.end(name);
            return;
        }
        inItem_ = false;
        const std::string text = item_.take();
        if (strings_.text.size() + text.size() + sizeof(std::size_t) * (strings_.size() + 1) >
            kMostSharedStringBytes) {
            tooMuch();
            return;
        }
        strings_.text += text;
        strings_.ends.push_back(strings_.text.size());
    }
    void text(std::string_view data) override {
        if (inItem_ && !item_.text(data, kMostSharedStringBytes))
            tooMuch();
    }

  private:
    void tooMuch() {
        stream_->fail(DataError{inputName_ + ": " + stream_->shownName() + ": more than " +
                                sizeText(kMostSharedStringBytes) + " of shared strings"});
    }

    PartStream *&stream_;
    const std::string &inputName_;
    SharedStrings &strings_;
    StringItem item_;
    bool inItem_ = false;
};

// Rows of cells, as the sheet's are.
SourceRows splitRows() {
    SourceRows rows;
    rows.split = true;
    return rows;
}

} // namespace

// The workbook open, and the sheet's rows as its XML is parsed into records.
struct WorkbookReader::State : XmlHandler {
    std::string inputName;
    std::string sheetName;
    std::unique_ptr<zip_t, ArchiveDiscard> archive;
    SharedStrings sharedStrings;
    std::unique_ptr<PartStream> sheet;
    PartStream *stream = nullptr; // the part being parsed, for the handlers

    // Rows parsed and not yet handed out, from `nextRecord` on.
    SourceRows pending = splitRows();
    std::size_t nextRecord = 0;
    std::size_t nextFault = 0;
    std::exception_ptr failure; // thrown once the rows before it are handed out
    bool sheetDone = false;

    // The sheet's rows.
    bool inSheetData = false;
    bool headerSeen = false;
    std::size_t width = 0; // of the header
    long lastRow = 0;
    // The row open.
    bool inRow = false;
    long row = 0;
    std::size_t fields = 0;                           // cells of the row in `pending`
    std::size_t lastColumn = kColumns;                // of the row's last cell; kColumns: none yet
    std::size_t rowCellsBegin = 0, rowBytesBegin = 0; // where the row starts in `pending`
    std::size_t rowBytes = 0;                     // the row's texts and a separator between cells
    std::vector<SourceRows::CellError> rowFaults; // `record` not yet set
    std::size_t tooLongAt = kNoColumn;
    // The cell open.
    bool inCell = false;
    std::size_t column = 0;
    std::string type;
    bool hasValue = false, hasFormula = false, inValue = false, inInline = false;
    bool cellTooLong = false;
    std::string value;
    StringItem inlineText;

    // Opens the workbook's parts up to the sheet `wanted` (empty: the first).
    void load(std::string_view wanted);

    void fail(const std::string &place, std::string_view what) {
        stream->fail(dataError(inputName, place, what));
    }

    void start(std::string_view name, const XML_Char **attributes) override {
        if (!inSheetData) {
            inSheetData = name == "sheetData";
            return;
        }
        if (inCell) {
            if (inInline)
                inlineText.start(name);
            else if (name == "v")
                inValue = hasValue = true;
            else if (name == "f")
                hasFormula = true;
            else if (name == "is")
                inInline = true;
        } else if (name == "row") {
            startRow(attribute(attributes, "r"));
        } else if (name == "c" && inRow) {
            startCell(attribute(attributes, "r"), attribute(attributes, "t"));
        }
    }

    void end(std::string_view name) override {
        if (!inSheetData)
            return;
        if (inCell) {
            if (name == "c") {
                endCell();
            } else if (inInline) {
                if (name == "is")
                    inInline = false;
                else
                    inlineText.end(name);
            } else if (name == "v") {
                inValue = false;
            }
        } else if (name == "row" && inRow) {
            endRow();
        } else if (name == "sheetData") {
            inSheetData = false;
        }
    }

    void text(std::string_view data) override {
        if (!inCell)
            return;
        if (inInline) {
            if (!inlineText.text(data, kMostCellBytes))
                cellTooLong = true;
        } else if (inValue) {
            if (value.size() + data.size() > kMostCellBytes)
                cellTooLong = true;
            else
                value += data;
        }
    }

    void startRow(const XML_Char *reference) {
        long number = lastRow + 1;
        if (reference) {
            const std::string_view text(reference);
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), number);
            if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
                number < 1 || number > kRows)
                return fail(sheetPlace(sheetName, lastRow + 1, kNoColumn),
                            "the row number " + shown(text) + " is not one of a sheet's rows");
        }
        if (number <= lastRow)
            return fail(sheetPlace(sheetName, number, kNoColumn),
                        "the row comes after row " + std::to_string(lastRow) +
                            " (the rows are not in order)");
        if (number > kRows)
            return fail(sheetPlace(sheetName, lastRow, kNoColumn),
                        "a row after the last of a sheet's rows");
        inRow = true;
        row = lastRow = number;
        fields = 0;
        lastColumn = kColumns;
        rowCellsBegin = pending.cells.size();
        rowBytesBegin = pending.bytes.size();
        rowBytes = 0;
        rowFaults.clear();
        tooLongAt = kNoColumn;
    }

    void startCell(const XML_Char *reference, const XML_Char *cellType) {
        std::size_t next = lastColumn == kColumns ? 0 : lastColumn + 1;
        if (reference) {
            long cellRow = 0;
            switch (parseReference(reference, next, cellRow)) {
            case Reference::Good:
                if (cellRow != row)
                    return fail(sheetPlace(sheetName, row, kNoColumn),
                                "the cell " + shown(reference) + " is not in this row");
                break;
            case Reference::Malformed:
                return fail(sheetPlace(sheetName, row, kNoColumn),
                            shown(reference) + " is not a cell reference");
            case Reference::BeyondColumns:
                return fail(sheetPlace(sheetName, row, kNoColumn),
                            "the cell " + shown(reference) +
                                " is beyond the last column of a sheet, XFD");
            }
        }
        if (next >= kColumns)
            return fail(sheetPlace(sheetName, row, kNoColumn),
                        "a cell beyond the last column of a sheet, XFD");
        if (lastColumn != kColumns && next <= lastColumn)
            return fail(sheetPlace(sheetName, row, next),
                        "the cell comes after " + sheetPlace(sheetName, row, lastColumn) +
                            " (the cells of the row are not in order)");
        inCell = true;
        column = lastColumn = next;
        type = cellType ? cellType : "";
        hasValue = hasFormula = inValue = inInline = cellTooLong = false;
        value.clear();
        inlineText.clear();
    }

    void endCell() {
        inCell = false;
        std::string text = inlineText.take();
        if (cellTooLong) {
            tooLong();
            return addCell(CellKind::Empty);
        }
        if (type == "inlineStr")
            return addCell(CellKind::Text, text);
        if (!hasValue) {
            if (hasFormula)
                addFault("a formula whose value the workbook does not hold (open and save it "
                         "in a spreadsheet)");
            return;
        }
        if (type == "s") {
            std::size_t index = 0;
            const std::string_view digits = trimmed(value, kXmlSpace);
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), index);
            if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
                index >= sharedStrings.size())
                return addFault("the cell refers to shared string " + shown(value) +
                                ", which the workbook does not have");
            return addCell(CellKind::Text, sharedStrings.at(index));
        }
        if (type == "str" || type == "d") {
            if (type == "str")
                decodeEscapes(value);
            return addCell(CellKind::Text, value);
        }
        if (type == "b") {
            const std::string_view truth = trimmed(value, kXmlSpace);
            if (truth == "1" || truth == "true")
                return addCell(CellKind::Truth, {}, 1);
            if (truth == "0" || truth == "false")
                return addCell(CellKind::Truth, {}, 0);
            return addFault(shown(value) + " is not a truth value");
        }
        if (type == "e")
            return addFault("the cell holds the error " + std::string(trimmed(value, kXmlSpace)));
        if (!type.empty() && type != "n")
            return addFault("a cell of the unknown type " + shown(type));
        if (trimmed(value, kXmlSpace).empty())
            return;
        double number = 0;
        if (!numberOf(value, number))
            return addFault(shown(value) + " is not a number a cell can hold");
        addCell(CellKind::Number, {}, number);
    }

    // Empty cells up to the cell's column, then the cell. A row whose texts
    // pass the limit of a record keeps its cells' kinds, not their texts.
    void addCell(CellKind kind, std::string_view text = {}, double number = 0) {
        if (kind == CellKind::Text && text.empty())
            return; // a string of nothing shows as an empty cell
        padTo(column);
        rowBytes += text.size() + (fields > 0 ? 1 : 0);
        if (tooLongAt == kNoColumn && rowBytes > CsvFields::kMaxRecordBytes)
            tooLong();
        pending.addCell(kind, tooLongAt == kNoColumn ? text : std::string_view(), number);
        ++fields;
    }
    void padTo(std::size_t end) {
        for (; fields < end; ++fields) {
            rowBytes += fields > 0 ? 1 : 0;
            pending.addCell(CellKind::Empty);
        }
    }
    void addFault(std::string what) {
        rowFaults.push_back({0, column, std::move(what)});
        addCell(CellKind::Empty);
    }
    void tooLong() {
        tooLongAt = column;
        rowFaults.push_back(
            {0, column, "the row is longer than " + sizeText(CsvFields::kMaxRecordBytes)});
        pending.bytes.resize(rowBytesBegin);
        for (std::size_t i = rowCellsBegin; i < pending.cells.size(); ++i)
            pending.cells[i].begin = rowBytesBegin, pending.cells[i].size = 0;
    }

    // Drops the records handed out from `pending`; the cells of a row still
    // open, which a block of the part may end inside of, move to its front.
    void dropHanded() {
        const std::size_t cellsFrom = inRow ? rowCellsBegin : pending.cells.size();
        const std::size_t bytesFrom = inRow ? rowBytesBegin : pending.bytes.size();
        pending.cells.erase(pending.cells.begin(),
                            pending.cells.begin() + static_cast<std::ptrdiff_t>(cellsFrom));
        for (StoredCell &cell : pending.cells)
            cell.begin -= bytesFrom;
        pending.bytes.erase(0, bytesFrom);
        pending.records.clear();
        pending.errors.clear();
        rowCellsBegin = 0;
        rowBytesBegin = 0;
        nextRecord = nextFault = 0;
    }

    void endRow() {
        inRow = false;
        if (!headerSeen) {
            if (fields == 0)
                return; // no cell holds anything: not yet the header
            headerSeen = true;
            width = fields;
        }
        padTo(width);
        std::stable_sort(rowFaults.begin(), rowFaults.end(),
                         [](const SourceRows::CellError &a, const SourceRows::CellError &b) {
                             return a.column < b.column;
                         });
        for (SourceRows::CellError &fault : rowFaults) {
            fault.record = pending.records.size();
            pending.errors.push_back(std::move(fault));
        }
        pending.endRecord(row);
        if (pending.heldBytes() >= kPendingBytes || pending.records.size() >= kPendingRecords)
            stream->pause();
    }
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

    WorkbookHandler workbook(stream, inputName);
    {
        PartStream part(zip, "xl/workbook.xml", inputName, workbook);
        stream = &part;
        part.parseAll();
    }
    RelationshipsHandler relationships(stream, inputName);
    if (PartStream::exists(zip, "xl/_rels/workbook.xml.rels")) {
        PartStream part(zip, "xl/_rels/workbook.xml.rels", inputName, relationships);
        stream = &part;
        part.parseAll();
    }
    if (workbook.sheets.empty())
        throw DataError{inputName + ": the workbook has no sheets"};

    const SheetEntry *chosen = &workbook.sheets.front();
    if (!wanted.empty()) {
        const auto found =
            std::find_if(workbook.sheets.begin(), workbook.sheets.end(),
                         [&](const SheetEntry &entry) { return entry.name == wanted; });
        if (found == workbook.sheets.end()) {
            std::string names;
            for (const SheetEntry &entry : workbook.sheets) {
                if (names.size() > 4096) {
                    names += ", ...";
                    break;
                }
                names += names.empty() ? "" : ", ";
                names += shown(entry.name);
            }
            throw DataError{inputName + ": no sheet named " + shown(wanted) +
                            " (the sheets: " + names + ")"};
        }
        chosen = &*found;
    }
    sheetName = chosen->name;
    const auto target = relationships.targets.find(chosen->relationship);
    if (target == relationships.targets.end())
        throw DataError{inputName + ": the sheet " + shown(chosen->name) +
                        " has no part in the workbook"};

    std::string sharedPart = relationships.sharedStrings;
    if (sharedPart.empty() && PartStream::exists(zip, "xl/sharedStrings.xml"))
        sharedPart = "xl/sharedStrings.xml";
    if (!sharedPart.empty()) {
        SharedStringsHandler strings(stream, inputName, sharedStrings);
        PartStream part(zip, sharedPart, inputName, strings);
        stream = &part;
        part.parseAll();
    }
    sharedStrings.text.shrink_to_fit();
    sharedStrings.ends.shrink_to_fit();

    sheet = std::make_unique<PartStream>(zip, target->second, inputName, *this);
    stream = sheet.get();
}

bool WorkbookReader::read(SourceRows &into, std::size_t mostRecords, std::size_t mostBytes) {
    State &state = *state_;
    SourceRows &pending = state.pending;
    into.split = true;
    std::size_t handed = 0;
    for (;;) {
        for (; state.nextRecord < pending.size();) {
            const std::size_t i = state.nextRecord++;
            const std::size_t record = into.records.size();
            const std::span<const StoredCell> cells = pending.cellsOf(i);
            // The texts of a row's cells follow each other in `bytes`.
            const std::size_t from = cells.empty() ? 0 : cells.front().begin;
            const std::size_t to = cells.empty() ? 0 : cells.back().begin + cells.back().size;
            const std::size_t shift = into.bytes.size() - from;
            into.bytes.append(pending.bytes, from, to - from);
            for (StoredCell cell : cells) {
                cell.begin += shift;
                into.cells.push_back(cell);
            }
            into.endRecord(pending.line(i));
            for (; state.nextFault < pending.errors.size() &&
                   pending.errors[state.nextFault].record == i;
                 ++state.nextFault) {
                SourceRows::CellError error = pending.errors[state.nextFault];
                error.record = record;
                into.errors.push_back(std::move(error));
            }
            if (++handed >= mostRecords || into.heldBytes() >= mostBytes)
                return true;
        }
        state.dropHanded();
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
