#pragma once

#include "payroll/input/sheet_choice.h"
#include "payroll/input/source_rows.h"
#include "payroll/input/workbook/cell_texts.h"
#include "payroll/input/workbook/xml_part.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovanic::payroll::workbook {

// A small zip can inflate to gigabytes: what is kept of a part is bounded.
inline constexpr std::size_t kMostSharedStringBytes = std::size_t{256} << 20;
// Sheet names, relationships, number formats and cell formats.
inline constexpr std::size_t kMostListBytes = std::size_t{16} << 20;

// The part a relationship's target names, from the package's root.
std::string resolvedTarget(std::string_view base, std::string_view target);

struct SheetEntry {
    std::string name;
    std::string relationship;
    bool hidden = false; // its state hidden or veryHidden
};

// The workbook's sheets (xl/workbook.xml), in order, and the one it opens on.
class WorkbookHandler : public XmlHandler {
  public:
    explicit WorkbookHandler(const std::string &inputName) : inputName_(inputName) {}
    void start(Element element, const XML_Char **attributes) override;
    void end(Element) override {}

    std::vector<SheetEntry> sheets;
    // The activeTab of the first view, an index of `sheets` (0 where the
    // view does not say); none without a view or with a value that is no
    // index.
    std::optional<std::size_t> activeTab;

  private:
    const std::string &inputName_;
    std::size_t kept_ = 0;
    bool viewSeen_ = false;
};

// What a relationship of that type leads to, were it a sheet's: its type
// ends in /worksheet, /chartsheet, ... in either namespace.
SheetKind sheetKindOf(std::string_view type);

// A relationship's part, and what it holds were it a sheet's.
struct RelationshipTarget {
    std::string part;
    SheetKind kind = SheetKind::Other;
};

// The workbook's relationships: the part of each id, and the shared strings'
// and the styles'.
class RelationshipsHandler : public XmlHandler {
  public:
    explicit RelationshipsHandler(const std::string &inputName) : inputName_(inputName) {}
    void start(Element element, const XML_Char **attributes) override;
    void end(Element) override {}

    std::map<std::string, RelationshipTarget, std::less<>> targets;
    std::string sharedStrings;
    std::string styles;

  private:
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
    SharedStringsHandler(const std::string &inputName, SharedStrings &strings)
        : inputName_(inputName), strings_(strings) {}
    void start(Element element, const XML_Char **) override;
    void end(Element element) override;
    void text(std::string_view data) override;

  private:
    void tooMuch();

    const std::string &inputName_;
    SharedStrings &strings_;
    StringItem item_;
    bool inItem_ = false;
};

// The number formats of the cell formats: General first, then each other
// once, and whether it shows numbers as dates or times.
struct NumberStyles {
    std::vector<NumberFormat> formats{NumberFormat()};
    std::vector<bool> dates{false};     // of each of `formats`
    std::vector<std::uint32_t> ofStyle; // of each cell format: an index of `formats`

    // The number format of a cell of style `style` (General, 0, for one
    // beyond the cell formats).
    std::uint32_t formatOf(std::size_t style) const {
        return style < ofStyle.size() ? ofStyle[style] : 0;
    }
    bool isDate(std::uint32_t format) const { return dates[format]; }
};

// The styles part: the workbook's own number formats (<numFmts>), and the
// number format of each cell format (<cellXfs>) in order.
class StylesHandler : public XmlHandler {
  public:
    explicit StylesHandler(const std::string &inputName) : inputName_(inputName) {}
    void start(Element element, const XML_Char **attributes) override;
    void end(Element element) override;

    // Once the part is parsed.
    NumberStyles numberStyles() const;

  private:
    bool keep(std::size_t bytes, const char *what);

    const std::string &inputName_;
    std::map<int, std::string> codes_; // of each numFmtId
    std::vector<int> cellFormats_;     // the numFmtId of each
    bool inNumFmts_ = false, inCellXfs_ = false;
    std::size_t kept_ = 0;
};

} // namespace tovanic::payroll::workbook
