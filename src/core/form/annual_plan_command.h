#pragma once

#include "core/form/fields.h"
#include "core/window_engine/plan/annual_plan.h"

namespace tovanic {

// The annual-plan button: reads the pay still due (Text1), the months left
// (Text31) and the bonuses already paid (Text32), writes the plan onto the
// sheet and the tax withheld on the bonuses already paid into Text30.
void annualPlanCommand(Fields &fields);

} // namespace tovanic
