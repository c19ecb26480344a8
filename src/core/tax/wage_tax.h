#pragma once

namespace tovanic {

// Tax of one month's wage: (yuexin - 3500) x rate - quick deduction, in that
// order. A negative wage is in no bracket and leaves shui0 as it was.
void yuexinshui(const double &yuexin, double &shui0);

} // namespace tovanic
