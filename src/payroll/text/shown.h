#pragma once

#include <string>
#include <string_view>

namespace tovanic::payroll {

// The most code points of a text that a message shows.
inline constexpr std::size_t kShownCodePoints = 60;

// Characters a terminal shows as nothing or as a blank that is no space: the
// controls after DEL, the spaces of other widths (U+3000 among them), the
// marks of no width (a byte-order mark among them). Messages show them as
// escapes.
bool isUnseen(char32_t point);

// A name as it is matched: without the blanks and the unseen characters at
// its ends, which a cell may hold without anyone seeing them.
std::string_view trimmedName(std::string_view text);

// A text as a message shows it: quoted, on one line, control characters,
// bytes that are not UTF-8 and characters a terminal shows as nothing (a
// no-break space, U+3000, marks of no width) written as escapes, and cut
// short after kShownCodePoints code points.
std::string shown(std::string_view text);

} // namespace tovanic::payroll
