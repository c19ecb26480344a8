/*
 * Chooses the tab of a workbook to read, and writes sheet names for messages. chosenSheet goes by
 * the name asked for, or without one by the active tab and then by the first visible worksheet;
 * where that gives no tab it throws a DataError that says which tabs there are. The two functions
 * at the end both ask plainName whether a name can stand without quotes.
 */
#include "payroll/input/sheet_choice.h"

#include "payroll/text/errors.h"
#include "payroll/text/shown.h"

#include <algorithm>

namespace tovanic::payroll {

namespace {

// A list in a message stops growing past this.
constexpr std::size_t kMostListBytes = 4096;

// The words for Other stand alone in tabList's brackets. kindName has its own phrase for Other,
// since these words do not fit between "a" and "sheet".
const char *kindWord(SheetKind kind) {
    switch (kind) {
    case SheetKind::Worksheet:
        return "worksheet";
    case SheetKind::Chart:
        return "chart";
    case SheetKind::Dialog:
        return "dialog";
    case SheetKind::Macro:
        return "macro";
    case SheetKind::Other:
        break;
    }
    return "not a worksheet";
}

// The names of the tabs that `keep` keeps, each marked (unless `plain`) when
// it is hidden or no worksheet: "工资", "参数" (hidden), "图表" (chart).
template <class Keep>
std::string tabList(const std::vector<SheetTab> &tabs, Keep keep, bool plain = false) {
    std::string names;
    for (const SheetTab &tab : tabs) {
        if (!keep(tab))
            continue;
        // Tested before a name is added, so the list may pass 4096 bytes by one name and its mark.
        // It comes after `keep`, so the dots appear only when a tab that belongs in the list is
        // left out.
        if (names.size() > kMostListBytes) {
            names += ", ...";
            break;
        }
        names += names.empty() ? "" : ", ";
        names += shown(tab.name);
        if (plain)
            continue;
        // The kind goes before the hidden state: a hidden chart is marked (chart) only.
        if (tab.kind != SheetKind::Worksheet)
            names += std::string(" (") + kindWord(tab.kind) + ")";
        else if (tab.hidden)
            names += " (hidden)";
    }
    return names;
}

bool isWorksheet(const SheetTab &tab) {
    return tab.kind == SheetKind::Worksheet;
}

bool isVisibleWorksheet(const SheetTab &tab) {
    return isWorksheet(tab) && !tab.hidden;
}

std::string kindName(SheetKind kind) {
    return kind == SheetKind::Other ? "a sheet of an unknown kind"
                                    : std::string("a ") + kindWord(kind) + " sheet";
}

} // namespace

std::size_t chosenSheet(const std::vector<SheetTab> &tabs, std::optional<std::size_t> active,
                        std::string_view wanted, std::string_view inputName) {
    const std::string input(inputName);
    if (tabs.empty())
        throw DataError{input + ": the workbook has no sheets"};
    const auto all = [](const SheetTab &) { return true; };
    if (!wanted.empty()) {
        // Names are compared byte for byte, so "sheet1" does not find "Sheet1". An empty `wanted`
        // never gets here: it means that no name was given.
        const auto found = std::find_if(tabs.begin(), tabs.end(),
                                        [&](const SheetTab &tab) { return tab.name == wanted; });
        if (found == tabs.end())
            throw DataError{input + ": no sheet named " + shown(wanted) +
                            " (the sheets: " + tabList(tabs, all) + ")"};
        if (!isWorksheet(*found)) {
            // Without this case the message would end in an empty list of worksheets.
            const bool none = std::none_of(tabs.begin(), tabs.end(), isWorksheet);
            throw DataError{input + ": the sheet " + shown(wanted) + " is " +
                            kindName(found->kind) + ", which has no rows to plan (" +
                            (none ? "the workbook has no worksheet"
                                  : "the worksheets: " + tabList(tabs, isWorksheet)) +
                            ")"};
        }
        return static_cast<std::size_t>(found - tabs.begin());
    }
    // An index past the last tab, a hidden sheet or a chart is no error here: the search below
    // takes over.
    if (active && *active < tabs.size() && isVisibleWorksheet(tabs[*active]))
        return *active;
    const auto visible = std::find_if(tabs.begin(), tabs.end(), isVisibleWorksheet);
    if (visible != tabs.end())
        return static_cast<std::size_t>(visible - tabs.begin());
    // All worksheets are hidden at this point, so the list is plain: the message has already said
    // what each mark would repeat.
    if (std::any_of(tabs.begin(), tabs.end(), isWorksheet))
        throw DataError{input + ": no visible worksheet, only hidden ones (" +
                        tabList(tabs, isWorksheet, true) + "): --sheet NAME reads one"};
    throw DataError{input + ": the workbook has no worksheet (the sheets: " + tabList(tabs, all) +
                    ")"};
}

namespace {

// A name that needs neither quotes nor escapes: letters, digits, underscores
// and characters beyond ASCII that a terminal shows.
bool plainName(std::string_view name) {
    const auto plainByte = [](char c) {
        return static_cast<unsigned char>(c) >= 0x80 || c == '_' || (c >= '0' && c <= '9') ||
               (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    // all_of is true of an empty name, hence the first test. The last one holds only if shown
    // added its quotes and escaped nothing, which settles the bytes from 0x80 up that plainByte
    // lets through unseen.
    return !name.empty() && std::all_of(name.begin(), name.end(), plainByte) &&
           shown(name) == '"' + std::string(name) + '"';
}

} // namespace

std::string sheetNameInPlace(std::string_view name) {
    // A name that starts with a digit is quoted before a cell's reference, though sheetNameShown
    // leaves it bare. front() needs a name that is not empty, which plainName has made sure of.
    if (plainName(name) && !(name.front() >= '0' && name.front() <= '9'))
        return std::string(name);
    // Quoted, a quote inside doubled; escaped as messages escape a text.
    std::string quoted;
    for (const char c : name) {
        if (c == '\'')
            quoted += '\'';
        quoted += c;
    }
    const std::string escaped = shown(quoted);
    // The double quotes that shown puts at both ends give way to single ones: It's is doubled to
    // It''s, shown as "It''s", and returned as 'It''s'.
    return '\'' + escaped.substr(1, escaped.size() - 2) + '\'';
}

std::string sheetNameShown(std::string_view name) {
    return plainName(name) ? std::string(name) : shown(name);
}

} // namespace tovanic::payroll
