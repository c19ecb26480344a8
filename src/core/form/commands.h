#pragma once

#include "core/form/annual_plan_command.h"
#include "core/form/bonus_tax_command.h"
#include "core/form/fields.h"
#include "core/form/month_tax_command.h"

#include <array>

namespace tovanic {

inline constexpr const char *kCompletionMessage = "      完成！";
inline constexpr const char *kClearMessage = "     清零完成！";

// Writes "0" into every field.
void clearFields(Fields &fields);

// A button's command as the window runs it: disable the button, do the work on
// the fields, show the message, enable the button again.
struct Command {
    const char *button;     // designer name of the button
    void (*work)(Fields &); // reads and writes fields only
    const char *message;
};

// The four commands that run under that protocol, in button order.
// clang-format off
inline constexpr std::array<Command, 4> kCommands = {{
    {"Command1", annualPlanCommand, kCompletionMessage},
    {"Command6", monthTaxCommand,   kCompletionMessage},
    {"Command2", bonusTaxCommand,   kCompletionMessage},
    {"Command3", clearFields,       kClearMessage},
}};
// clang-format on

} // namespace tovanic
