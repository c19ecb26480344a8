/*
 * Reads the parts that the sheets depend on: handlers gather the list of sheets, the relationships
 * that lead to their parts, the shared strings and the cell formats. Each handler collects while
 * its part is parsed, counts what it keeps, and fails the part once a limit is passed. A sheet's
 * relationship id leads through the targets to a part name made by resolvedTarget and a kind from
 * sheetKindOf. numberStyles is for the end of the styles part, when the codes and the cell formats
 * are all in.
 */
#include "payroll/input/workbook/workbook_parts.h"

#include "payroll/input/workbook/date_formats.h"
#include "payroll/text/ascii.h"
#include "payroll/text/size_text.h"

#include <charconv>
#include <cstring>
#include <utility>

namespace tovanic::payroll::workbook {

std::string resolvedTarget(std::string_view base, std::string_view target) {
    std::string path;
    // A leading slash means from the root of the package, so base is left out. From xl/,
    // worksheets/sheet1.xml gives xl/worksheets/sheet1.xml and ../a.xml gives a.xml.
    if (!target.empty() && target.front() == '/')
        target.remove_prefix(1);
    else
        path = base;
    path += target;
    // Views into path, which must not change from here on.
    std::vector<std::string_view> segments;
    std::string_view rest(path);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (segment == "..") {
            // A .. above the root is ignored.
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

void WorkbookHandler::start(Element element, const XML_Char **attributes) {
    if (element == Element::WorkbookView && !viewSeen_) {
        // A spreadsheet opens on the first view's tab.
        viewSeen_ = true;
        const XML_Char *active = attribute(attributes, "activeTab");
        const std::string_view digits = trimmed(active ? active : "0", kXmlSpace);
        std::size_t index = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), index);
        // A malformed number leaves activeTab as it was. A good one may still be past the last
        // sheet, as nothing here compares them.
        if (!digits.empty() && error == std::errc() && end == digits.data() + digits.size())
            activeTab = index;
        return;
    }
    if (element != Element::Sheet)
        return;
    const XML_Char *sheetName = attribute(attributes, "name");
    const XML_Char *id = attribute(attributes, "id");
    const XML_Char *state = attribute(attributes, "state");
    SheetEntry entry{sheetName ? sheetName : "", id ? id : ""};
    if (state) {
        const std::string_view value = trimmed(state, kXmlSpace);
        entry.hidden = value == "hidden" || value == "veryHidden";
    }
    // The entry's own size counts too, so that many sheets with empty names still reach the limit.
    kept_ += entry.name.size() + entry.relationship.size() + sizeof entry;
    if (kept_ > kMostListBytes)
        part().fail(DataError{inputName_ + ": xl/workbook.xml: more sheets than can be held"});
    else
        sheets.push_back(std::move(entry));
}

void RelationshipsHandler::start(Element element, const XML_Char **attributes) {
    if (element != Element::Relationship)
        return;
    const XML_Char *id = attribute(attributes, "Id");
    const XML_Char *target = attribute(attributes, "Target");
    const XML_Char *type = attribute(attributes, "Type");
    const XML_Char *mode = attribute(attributes, "TargetMode");
    // An external target names nothing inside the package.
    if (!id || !target || (mode && std::string_view(mode) == "External"))
        return;
    std::string partName = resolvedTarget("xl/", target);
    // Copied, since partName is moved into targets below. Only the end of the type is compared,
    // and the last match stands.
    if (type && std::string_view(type).ends_with("/sharedStrings"))
        sharedStrings = partName;
    if (type && std::string_view(type).ends_with("/styles"))
        styles = partName;
    kept_ += std::strlen(id) + partName.size() + 64;
    if (kept_ > kMostListBytes)
        part().fail(DataError{inputName_ +
                              ": xl/_rels/workbook.xml.rels: more relationships than can be held"});
    else
        targets.emplace(id, RelationshipTarget{std::move(partName),
                                               sheetKindOf(type ? type : std::string_view())});
}

SheetKind sheetKindOf(std::string_view type) {
    const std::size_t slash = type.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? type : type.substr(slash + 1);
    if (last == "worksheet")
        return SheetKind::Worksheet;
    if (last == "chartsheet")
        return SheetKind::Chart;
    if (last == "dialogsheet")
        return SheetKind::Dialog;
    if (last == "xlMacrosheet" || last == "xlIntlMacrosheet")
        return SheetKind::Macro;
    return SheetKind::Other;
}

void SharedStringsHandler::start(Element element, const XML_Char **) {
    if (element == Element::Si) {
        inItem_ = true;
        item_.clear();
    } else if (inItem_) {
        item_.start(element);
    }
}

void SharedStringsHandler::end(Element element) {
    if (!inItem_)
        return;
    if (element != Element::Si) {
        item_.end(element);
        return;
    }
    inItem_ = false;
    const std::string_view text = item_.decoded();
    // Counts the texts and an end offset for each string, this one included, so that empty strings
    // add up as well.
    if (strings_.text.size() + text.size() + sizeof(std::size_t) * (strings_.size() + 1) >
        kMostSharedStringBytes) {
        tooMuch();
        return;
    }
    strings_.text += text;
    // One end for every item, empty ones too, since cells refer to strings by position: ab, an
    // empty one and c give abc with ends 2, 2, 3.
    strings_.ends.push_back(strings_.text.size());
    item_.clear();
}

void SharedStringsHandler::text(std::string_view data) {
    // A single string is held to the limit as it grows, before end adds it to the others.
    if (inItem_ && !item_.text(data, kMostSharedStringBytes))
        tooMuch();
}

void SharedStringsHandler::tooMuch() {
    part().fail(DataError{inputName_ + ": " + part().shownName() + ": more than " +
                          sizeText(kMostSharedStringBytes) + " of shared strings"});
}

namespace {

// A numFmtId, or -1 when there is none.
int formatId(const XML_Char *text) {
    if (!text)
        return -1;
    const std::string_view digits = trimmed(text, kXmlSpace);
    int id = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // Empty text is an error to from_chars, and so gives -1 like a negative number.
    return error == std::errc() && end == digits.data() + digits.size() && id >= 0 ? id : -1;
}

} // namespace

void StylesHandler::start(Element element, const XML_Char **attributes) {
    // xf and numFmt elements also stand elsewhere in a styles part; a cell's s counts the xf
    // elements inside cellXfs alone.
    if (element == Element::NumFmts) {
        inNumFmts_ = true;
    } else if (element == Element::CellXfs) {
        inCellXfs_ = true;
    } else if (element == Element::NumFmt && inNumFmts_) {
        const int id = formatId(attribute(attributes, "numFmtId"));
        const XML_Char *code = attribute(attributes, "formatCode");
        // keep comes last, so that a format left out for want of an id or a code is not counted. A
        // later code for the same id replaces the one before.
        if (id >= 0 && code && keep(std::strlen(code) + 64, "number formats"))
            codes_.insert_or_assign(id, code);
    } else if (element == Element::Xf && inCellXfs_) {
        // A cell format without a number format shows numbers as General, 0.
        const int id = formatId(attribute(attributes, "numFmtId"));
        // The position in cellFormats_ is the number that a cell's s gives.
        if (keep(sizeof(int) + sizeof(std::uint32_t), "cell formats"))
            cellFormats_.push_back(id < 0 ? 0 : id);
    }
}

void StylesHandler::end(Element element) {
    if (element == Element::NumFmts)
        inNumFmts_ = false;
    else if (element == Element::CellXfs)
        inCellXfs_ = false;
}

bool StylesHandler::keep(std::size_t bytes, const char *what) {
    kept_ += bytes;
    if (kept_ <= kMostListBytes)
        return true;
    part().fail(
        DataError{inputName_ + ": " + part().shownName() + ": more " + what + " than can be held"});
    return false;
}

NumberStyles StylesHandler::numberStyles() const {
    NumberStyles styles;
    // Index 0 is General and taken beforehand, so id 0 is never added, whatever code the workbook
    // gives it.
    std::map<int, std::uint32_t> indexOf{{0, 0}}; // of a numFmtId in styles.formats
    styles.ofStyle.reserve(cellFormats_.size());
    for (const int id : cellFormats_) {
        // The workbook's own code for an id comes before the built-in one.
        const auto code = codes_.find(id);
        // Many cell formats may share one number format: ids 0, 14, 0, 164 give indexes 0, 1, 0,
        // 2. The size before adding is the index the new one will have.
        const auto [at, added] =
            indexOf.emplace(id, static_cast<std::uint32_t>(styles.formats.size()));
        if (added) {
            styles.formats.emplace_back(id, code != codes_.end() ? code->second : std::string());
            styles.dates.push_back(code != codes_.end() ? isDateFormatCode(code->second)
                                                        : isBuiltInDateFormat(id));
        }
        styles.ofStyle.push_back(at->second);
    }
    if (styles.formats.size() == 1) { // every number General: nothing to look up
        // An empty list tells startCell of SheetRows to pass over the s of its cells.
        styles.ofStyle.clear();
        styles.ofStyle.shrink_to_fit();
    }
    return styles;
}

} // namespace tovanic::payroll::workbook
