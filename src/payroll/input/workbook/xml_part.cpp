/*
 * Feeds one part of a zip archive to Expat a block at a time and hands its elements and text to an
 * XmlHandler. Each step() either resumes a paused parser or has parseMore() supply the next block,
 * and Expat then calls the static callbacks, which turn names into Elements before calling the
 * handler. A failure met in a callback is stored by fail(), which stops the parser; step() throws
 * it once Expat has returned. The byte counts in fed_ and lastEvent_ bound how much Expat may hold
 * without reporting anything.
 */
#include "payroll/input/workbook/xml_part.h"

#include "payroll/text/shown.h"
#include "payroll/text/size_text.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace tovanic::payroll::workbook {

namespace {

// XML 1.0 allows this character nowhere in a document, so neither a namespace nor a name can
// contain it.
constexpr XML_Char kNamespaceEnd = '\x01'; // between a name's namespace and its local name

} // namespace

// The view points into Expat's own string, so it must not be kept beyond the callback. An
// attribute without a prefix has no namespace and comes without a separator.
std::string_view localName(const XML_Char *name) {
    if (name[0] != 0 && name[1] == 0) // a sheet's attributes: r, s, t
        return std::string_view(name, 1);
    const std::string_view whole(name);
    const std::size_t end = whole.rfind(kNamespaceEnd);
    return end == std::string_view::npos ? whole : whole.substr(end + 1);
}

// The length and a letter or two leave one candidate, which is() then compares in full: "rPr" gets
// as far as "rPh" and becomes Other. A new element needs its own branch here, or it is reported as
// Other.
Element elementNamed(std::string_view name) {
    using enum Element;
    // By length, then by the text: one compare at most.
    const auto is = [&](std::string_view text, Element element) {
        return name == text ? element : Other;
    };
    switch (name.size()) {
    case 1:
        switch (name[0]) {
        case 'c':
            return C;
        case 'v':
            return V;
        case 'f':
            return F;
        case 't':
            return T;
        default:
            return Other;
        }
    case 2:
        return name[0] == 'x' ? is("xf", Xf) : name[0] == 's' ? is("si", Si) : is("is", Is);
    case 3:
        return name[0] == 'r' ? (name[1] == 'o' ? is("row", Row) : is("rPh", RPh)) : Other;
    case 5:
        return is("sheet", Sheet);
    case 6:
        return is("numFmt", NumFmt);
    case 7:
        return name[0] == 'n' ? is("numFmts", NumFmts) : is("cellXfs", CellXfs);
    case 9:
        return is("sheetData", SheetData);
    case 12:
        return name[0] == 'w' ? is("workbookView", WorkbookView) : is("Relationship", Relationship);
    default:
        return Other;
    }
}

const XML_Char *attribute(const XML_Char **attributes, std::string_view name) {
    // Expat passes names and values in turn, ended by a null pointer, hence the step of two.
    for (; *attributes; attributes += 2)
        if (localName(attributes[0]) == name)
            return attributes[1];
    return nullptr;
}

std::string shownPartName(const std::string &name) {
    const bool plain = std::none_of(name.begin(), name.end(), [](char c) {
        // Without the cast, the bytes of a UTF-8 letter could be negative where char is signed,
        // and would count as control characters.
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    return plain ? name : shown(name);
}

PartStream::PartStream(zip_t *archive, std::string partName, const std::string &inputName,
                       XmlHandler &handler, bool large)
    : partName_(std::move(partName)), shownName_(shownPartName(partName_)), inputName_(inputName),
      handler_(handler) {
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
    // Lets the handler reach fail() and pause() through part(); a handler can therefore serve one
    // stream at a time.
    handler_.part_ = this;
    if (large && PartInflater::pays(archive, static_cast<zip_uint64_t>(index))) {
        try {
            inflater_ = std::make_unique<PartInflater>(file_.get());
        } catch (const std::system_error &) {
            // No thread to be had: inflated as it is parsed.
        }
    }
}

PartStream::~PartStream() {
    inflater_.reset(); // before the file it reads is closed
    // The handler may outlive the stream, as a sheet's rows do.
    handler_.part_ = nullptr;
}

bool PartStream::exists(zip_t *archive, const std::string &partName) {
    return zip_name_locate(archive, partName.c_str(), ZIP_FL_NOCASE) >= 0;
}

bool PartStream::step() {
    if (done_)
        return false;
    XML_Status status;
    if (paused_) {
        paused_ = false;
        status = XML_ResumeParser(parser_.get());
    } else {
        status = parseMore();
    }
    if (status == XML_STATUS_ERROR)
        throwParseError();
    // Returns before done_ is set, even in the last block: what is left of that block is parsed
    // when the next step() resumes.
    if (status == XML_STATUS_SUSPENDED) {
        paused_ = true;
        return true;
    }
    // With the last event at 1 MiB, parsing goes on while fed_ is at most 17 MiB and fails after
    // the block that passes it.
    if (fed_ - lastEvent_ > static_cast<long long>(kMostBytesWithoutEvent))
        throw DataError{inputName_ + ": " + shownName_ + ": an XML tag longer than " +
                        sizeText(kMostBytesWithoutEvent)};
    if (final_)
        done_ = true;
    return !done_;
}

// The next block, from the inflater's or inflated into the parser's own
// buffer; the blocks end where they would either way, for the limit of a
// tag is looked at between them.
XML_Status PartStream::parseMore() {
    if (inflater_) {
        if (inflated_.empty()) {
            if (!inflater_->next(inflated_))
                throwZipError(zip_file_get_error(file_.get()));
            // The end shows as an empty block. Expat then gets zero bytes marked final, which is
            // how it finds a document that breaks off early.
            final_ = inflated_.empty();
        }
        // A 128 KiB block from the inflater is parsed as two of 64 KiB, in two calls; the next is
        // fetched only when this one is used up.
        const std::string_view block = inflated_.substr(0, kBlockBytes);
        inflated_.remove_prefix(block.size());
        fed_ += static_cast<long long>(block.size());
        return XML_Parse(parser_.get(), block.data(), static_cast<int>(block.size()), final_);
    }
    // Inflating straight into Expat's buffer saves a copy.
    void *const buffer = XML_GetBuffer(parser_.get(), static_cast<int>(kBlockBytes));
    if (!buffer)
        throwParseError();
    const zip_int64_t got = zip_fread(file_.get(), buffer, kBlockBytes);
    if (got < 0)
        throwZipError(zip_file_get_error(file_.get()));
    fed_ += got;
    final_ = got == 0;
    return XML_ParseBuffer(parser_.get(), static_cast<int>(got), final_);
}

void PartStream::parseAll() {
    while (step()) {
    }
}

void PartStream::fail(DataError failure) {
    // The first failure is the one reported. Stopping for good makes Expat return an error, which
    // leads step() to throwParseError().
    if (failure_)
        return;
    failure_ = std::move(failure);
    XML_StopParser(parser_.get(), XML_FALSE);
}

void PartStream::pause() {
    XML_ParsingStatus status;
    XML_GetParsingStatus(parser_.get(), &status);
    // Does nothing if the parser is already suspended, or stopped by fail(), which a pause must
    // not undo.
    if (status.parsing == XML_PARSING)
        XML_StopParser(parser_.get(), XML_TRUE);
}

void PartStream::throwZipError(zip_error_t *error) const {
    // Only a read that the operating system refused is a ReadError; damaged compressed data, for
    // one, is the workbook's fault and a DataError.
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_zip(error) == ZIP_ER_READ)
        throw ReadError{zip_error_code_system(error)};
    throw DataError{inputName_ + ": " + shownName_ + ": " + zip_error_strerror(error)};
}

// A handler's failure, or the part not well-formed.
void PartStream::throwParseError() const {
    // Looked at first, since Expat itself would only say that parsing was aborted.
    if (failure_)
        throw *failure_;
    throw DataError{inputName_ + ": " + shownName_ + ": " +
                    XML_ErrorString(XML_GetErrorCode(parser_.get())) + " on line " +
                    std::to_string(XML_GetCurrentLineNumber(parser_.get()))};
}

// False once a failure is stored: Expat may still make a callback after it is stopped, and the
// handler must not see it.
bool PartStream::noteEvent() {
    lastEvent_ = XML_GetCurrentByteIndex(parser_.get());
    return !failure_;
}

void XMLCALL PartStream::onStart(void *data, const XML_Char *name, const XML_Char **attributes) {
    auto *self = static_cast<PartStream *>(data);
    if (!self->noteEvent())
        return;
    // Checked before open_ is written: depth 256 fills the last slot, 255, and depth 257 fails.
    if (++self->depth_ > kMostDepth)
        return self->fail(DataError{self->inputName_ + ": " + self->shownName_ +
                                    ": elements nested more than " + std::to_string(kMostDepth) +
                                    " deep"});
    const Element element = elementNamed(localName(name));
    self->open_[self->depth_ - 1] = element;
    self->handler_.start(element, attributes);
}

// The element that ends is the one that started last: not named again.
void XMLCALL PartStream::onEnd(void *data, const XML_Char *) {
    auto *self = static_cast<PartStream *>(data);
    // The depth before the decrement, so that the element's slot is depth - 1, where onStart() put
    // it.
    const int depth = self->depth_--;
    if (self->noteEvent())
        self->handler_.end(depth >= 1 && depth <= kMostDepth ? self->open_[depth - 1]
                                                             : Element::Other);
}

// One run of text may come in several pieces, for instance across two blocks, so a handler has to
// join them.
void XMLCALL PartStream::onText(void *data, const XML_Char *text, int length) {
    auto *self = static_cast<PartStream *>(data);
    if (self->noteEvent())
        self->handler_.text(std::string_view(text, static_cast<std::size_t>(length)));
}

// The parts of a workbook have no document type; one with a document type
// could make the parser expand entities without end.
void XMLCALL PartStream::onDoctype(void *data, const XML_Char *, const XML_Char *, const XML_Char *,
                                   int) {
    auto *self = static_cast<PartStream *>(data);
    // Expat reports the document type before it reads the declarations inside, so no entity has
    // been defined yet.
    self->fail(DataError{self->inputName_ + ": " + self->shownName_ +
                         ": a document type, which a workbook's parts do not have"});
}

} // namespace tovanic::payroll::workbook
