#pragma once

#include "payroll/input/workbook/cell_texts.h"
#include "payroll/input/workbook/xml_part.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tovanic::payroll::workbook {

// A small zip can inflate to gigabytes: what is kept of a part is bounded.
inline constexpr std::size_t kMostSharedStringBytes = std::size_t{256} << 20;
inline constexpr std::size_t kMostListBytes = std::size_t{16} << 20; // sheet names, relationships

// The part a relationship's target names, from the package's root.
std::string resolvedTarget(std::string_view base, std::string_view target);

struct SheetEntry {
    std::string name;
    std::string relationship;
};

// The workbook's sheets (xl/workbook.xml), in order.
class WorkbookHandler : public XmlHandler {
  public:
    explicit WorkbookHandler(const std::string &inputName) : inputName_(inputName) {}
    void start(std::string_view name, const XML_Char **attributes) override;
    void end(std::string_view) override {}

    std::vector<SheetEntry> sheets;

  private:
    const std::string &inputName_;
    std::size_t kept_ = 0;
};

// The workbook's relationships: the part of each id, and the shared strings'.
class RelationshipsHandler : public XmlHandler {
  public:
    explicit RelationshipsHandler(const std::string &inputName) : inputName_(inputName) {}
    void start(std::string_view name, const XML_Char **attributes) override;
    void end(std::string_view) override {}

    std::map<std::string, std::string, std::less<>> targets;
    std::string sharedStrings;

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
    void start(std::string_view name, const XML_Char **) override;
    void end(std::string_view name) override;
    void text(std::string_view data) override;

  private:
    void tooMuch();

    const std::string &inputName_;
    SharedStrings &strings_;
    StringItem item_;
    bool inItem_ = false;
};

} // namespace tovanic::payroll::workbook
