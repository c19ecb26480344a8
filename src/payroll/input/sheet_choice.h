#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovanic::payroll {

// What a tab of a workbook holds; only a worksheet has rows of cells.
enum class SheetKind { Worksheet, Chart, Dialog, Macro, Other };

// A tab of a workbook, in the order of the tabs.
struct SheetTab {
    std::string name;
    SheetKind kind = SheetKind::Worksheet;
    bool hidden = false; // hidden, or very hidden (only a macro shows it again)
};

// The index of the tab to read. `wanted` names it: a worksheet, hidden or
// not. Without a name: the tab the workbook opens on (`active`) if it is a
// visible worksheet, otherwise the first visible worksheet. Throws DataError
// with the tabs listed: no tab of that name, a tab named that is no
// worksheet, no tabs, no visible worksheet.
std::size_t chosenSheet(const std::vector<SheetTab> &tabs, std::optional<std::size_t> active,
                        std::string_view wanted, std::string_view inputName);

// A sheet's name as a spreadsheet writes it before a cell's reference, and
// the messages after it: 工资, '12月', 'My sheet', 'It''s', with what a
// terminal would not show escaped.
std::string sheetNameInPlace(std::string_view name);

// A sheet's name in a line of text: as it is where it is letters and digits
// (12月, Sheet1), otherwise as messages show a text ("十二月 工资").
std::string sheetNameShown(std::string_view name);

} // namespace tovanic::payroll
