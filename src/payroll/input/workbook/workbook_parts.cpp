#include "payroll/input/workbook/workbook_parts.h"

#include "payroll/text/size_text.h"

#include <cstring>
#include <utility>

namespace tovanic::payroll::workbook {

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

void WorkbookHandler::start(std::string_view name, const XML_Char **attributes) {
    if (name != "sheet")
        return;
    const XML_Char *sheetName = attribute(attributes, "name");
    const XML_Char *id = attribute(attributes, "id");
    SheetEntry entry{sheetName ? sheetName : "", id ? id : ""};
    kept_ += entry.name.size() + entry.relationship.size() + sizeof entry;
    if (kept_ > kMostListBytes)
        part().fail(DataError{inputName_ + ": xl/workbook.xml: more sheets than can be held"});
    else
        sheets.push_back(std::move(entry));
}

void RelationshipsHandler::start(std::string_view name, const XML_Char **attributes) {
    if (name != "Relationship")
        return;
    const XML_Char *id = attribute(attributes, "Id");
    const XML_Char *target = attribute(attributes, "Target");
    const XML_Char *type = attribute(attributes, "Type");
    const XML_Char *mode = attribute(attributes, "TargetMode");
    if (!id || !target || (mode && std::string_view(mode) == "External"))
        return;
    std::string partName = resolvedTarget("xl/", target);
    if (type && std::string_view(type).ends_with("/sharedStrings"))
        sharedStrings = partName;
    kept_ += std::strlen(id) + partName.size() + 64;
    if (kept_ > kMostListBytes)
        part().fail(DataError{inputName_ +
                              ": xl/_rels/workbook.xml.rels: more relationships than can be held"});
    else
        targets.emplace(id, std::move(partName));
}

void SharedStringsHandler::start(std::string_view name, const XML_Char **) {
    if (name == "si") {
        inItem_ = true;
        item_.clear();
    } else if (inItem_) {
        item_.start(name);
    }
}

void SharedStringsHandler::end(std::string_view name) {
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

void SharedStringsHandler::text(std::string_view data) {
    if (inItem_ && !item_.text(data, kMostSharedStringBytes))
        tooMuch();
}

void SharedStringsHandler::tooMuch() {
    part().fail(DataError{inputName_ + ": " + part().shownName() + ": more than " +
                          sizeText(kMostSharedStringBytes) + " of shared strings"});
}

} // namespace tovanic::payroll::workbook
