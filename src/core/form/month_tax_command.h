#pragma once

#include "core/form/fields.h"

namespace tovanic {

// The month-by-month button: taxes the wage of each month field and writes
// the sum of the twelve taxes into the total field. A wage of 0 or less
// becomes "0"; any other wage text is left as typed.
void monthTaxCommand(Fields &fields);

} // namespace tovanic
