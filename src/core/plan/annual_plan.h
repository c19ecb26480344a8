#pragma once

#include "core/fields.h"

namespace tovanic {

// The annual-plan button: reads the pay still due (Text1), the months left
// (Text31) and the bonuses already paid (Text32), writes the lowest-tax split
// of the pay into equal monthly wages and one bonus onto the sheet, and the
// tax withheld on the bonuses already paid into Text30.
void annualPlanCommand(Fields &fields);

} // namespace tovanic
