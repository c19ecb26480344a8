#pragma once

#include "core/form/fields.h"
#include "core/window_engine/sheet/rate.h"

namespace tovanic {

// Writes a sheet onto the fields in one pass: Text2 to Text28, in number order.
void writeSheet(const PlanSheet &sheet, Fields &fields);

} // namespace tovanic
