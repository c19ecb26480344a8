#pragma once

#include <string>
#include <string_view>

namespace tovanic::payroll {

inline constexpr std::string_view kProgram = "tovanic-plan";
// What every usage error ends with.
inline constexpr std::string_view kSeeHelp = "(see tovanic-plan --help)";

// The text of --help, its list of rules from the registry.
std::string helpText();
// The text of --version.
std::string versionText();

// Tells a line on standard error as it is. Allocates nothing.
void tell(std::string_view line);
// Tells a line on standard error: "tovanic-plan: TEXT". Allocates nothing,
// so that it can tell of memory running out.
void say(std::string_view text);
// Tells a usage error: "tovanic-plan: TEXT (see tovanic-plan --help)".
void sayUsage(std::string_view text);

} // namespace tovanic::payroll
