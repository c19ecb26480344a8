#include "plan/annual_plan.h"

namespace tovanic {

void annualPlanCommand(Fields &) {}

} // namespace tovanic
