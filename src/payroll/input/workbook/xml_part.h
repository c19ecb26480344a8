#pragma once

#include "payroll/input/workbook/part_inflater.h"
#include "payroll/text/errors.h"

#include <expat.h>
#include <zip.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovanic::payroll::workbook {

// The limits of parsing a part.
inline constexpr std::size_t kBlockBytes = std::size_t{64} << 10; // parsed at a time
// Expat holds a whole tag before it reports it; a part with nothing to report
// for this long is taken as one that would make it hold too much.
inline constexpr std::size_t kMostBytesWithoutEvent = std::size_t{16} << 20;
// Expat keeps every element open; a workbook's parts nest a few deep (a rich
// text in a cell: worksheet, sheetData, row, c, is, r, t).
inline constexpr int kMostDepth = 256;

// An element's or attribute's name without its namespace.
std::string_view localName(const XML_Char *name);

// The elements some part's reader looks at, by local name; any other is
// Other. Matched once as the element starts, and given again as it ends.
enum class Element : unsigned char {
    Other,
    SheetData,
    Row,
    C,
    V,
    F,
    Is,
    T,
    RPh,
    Si,
    WorkbookView,
    Sheet,
    Relationship,
    NumFmts,
    NumFmt,
    CellXfs,
    Xf,
};
Element elementNamed(std::string_view localName);
// The value of the attribute of that local name, or nullptr.
const XML_Char *attribute(const XML_Char **attributes, std::string_view name);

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
std::string shownPartName(const std::string &name);

class PartStream;

// What a part's elements and text are to its reader.
class XmlHandler {
  public:
    virtual void start(Element element, const XML_Char **attributes) = 0;
    virtual void end(Element element) = 0;
    virtual void text(std::string_view) {}

    virtual ~XmlHandler() = default;

  protected:
    // The part being parsed, which a handler may stop or pause.
    PartStream &part() const { return *part_; }

  private:
    friend class PartStream;
    PartStream *part_ = nullptr;
};

// One part of the archive inflated and parsed a block at a time.
class PartStream {
  public:
    // Throws DataError when the archive has no such part. `large`: a part
    // that may be large (a sheet), inflated on a thread of its own where
    // it is and another CPU may be used.
    PartStream(zip_t *archive, std::string partName, const std::string &inputName,
               XmlHandler &handler, bool large = false);
    ~PartStream();
    PartStream(const PartStream &) = delete;
    PartStream &operator=(const PartStream &) = delete;

    static bool exists(zip_t *archive, const std::string &partName);

    // Parses the next block, or on from where the reader paused. False once
    // the part has been parsed to its end.
    bool step();
    void parseAll();

    // From a handler: the part cannot be read on.
    void fail(DataError failure);
    // From a handler: step() returns once this event is handled.
    void pause();

    // The part's name as messages show it.
    const std::string &shownName() const { return shownName_; }

  private:
    [[noreturn]] void throwZipError(zip_error_t *error) const;
    [[noreturn]] void throwParseError() const;

    XML_Status parseMore();
    bool noteEvent();
    static void XMLCALL onStart(void *data, const XML_Char *name, const XML_Char **attributes);
    static void XMLCALL onEnd(void *data, const XML_Char *name);
    static void XMLCALL onText(void *data, const XML_Char *text, int length);
    static void XMLCALL onDoctype(void *data, const XML_Char *, const XML_Char *, const XML_Char *,
                                  int);

    std::string partName_;
    std::string shownName_;
    const std::string &inputName_;
    XmlHandler &handler_;
    std::unique_ptr<zip_file_t, PartClose> file_;
    std::unique_ptr<XML_ParserStruct, ParserFree> parser_;
    std::unique_ptr<PartInflater> inflater_; // or the part is inflated as it is parsed
    std::string_view inflated_;              // of the inflater's block, not yet parsed
    Element open_[kMostDepth] = {};          // the elements open, outermost first
    std::optional<DataError> failure_;
    long long fed_ = 0;
    long long lastEvent_ = 0;
    int depth_ = 0; // of the elements open
    bool final_ = false;
    bool paused_ = false;
    bool done_ = false;
};

} // namespace tovanic::payroll::workbook
