#pragma once

#include "core/fields.h"

namespace tovanic {

// Tax of a one-time bonus, written into the paid-bonus tax field (Text30). An
// amount of 0 or less is taken as 0 and also written back into Text32.
void jiangjinshui(double &jiangjin3, Fields &fields);

// The bonus-tax button: taxes the amount in Text32.
void bonusTaxCommand(Fields &fields);

} // namespace tovanic
