#pragma once

#include <string>
#include <string_view>

namespace tovanic::payroll {

// The most code points of a text that a message shows.
inline constexpr std::size_t kShownCodePoints = 60;

// A text as a message shows it: quoted, on one line, control characters,
// bytes that are not UTF-8 and characters a terminal shows as nothing (a
// no-break space, U+3000, marks of no width) written as escapes, and cut
// short after kShownCodePoints code points.
std::string shown(std::string_view text);

} // namespace tovanic::payroll
