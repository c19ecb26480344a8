#pragma once

#include "core/sheet/plan.h"
#include "core/fields.h"

namespace tovanic {

// Writes the plan onto the sheet: the twelve wages (Text2-Text13) and month
// taxes (Text14-Text25), the bonus (Text26), the tax it adds (Text27) and the
// total (Text28). Sets plan.nianshui (when x0 names a bonus bracket) and
// plan.totalshui. Every call rewrites the whole sheet.
void rate(Plan &plan, Fields &fields);

} // namespace tovanic
