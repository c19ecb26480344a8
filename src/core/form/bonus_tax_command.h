#pragma once

#include "core/form/fields.h"

namespace tovanic {

// The bonus-tax button: taxes the amount in Text32 into Text30, and writes
// "0" back into Text32 for an amount of 0 or less.
void bonusTaxCommand(Fields &fields);

} // namespace tovanic
