#pragma once

#include <optional>

namespace tovanic {

// Tax of one month's wage: (yuexin - 3500) x rate - quick deduction, in that
// order. A negative wage is in no bracket and has no tax.
std::optional<double> yuexinshui(double yuexin);

} // namespace tovanic
