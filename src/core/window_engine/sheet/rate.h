#pragma once

#include "core/window_engine/sheet/plan.h"

#include <array>
#include <optional>

namespace tovanic {

// The figures of one plan as the sheet of fields shows them: the wage and tax
// of every month, January first, the bonus, the tax it adds and the total.
struct PlanSheet {
    // Text2-Text13; none: a months count that is no whole number from 1 to 12
    // makes no wage months, and the field keeps its text.
    std::array<std::optional<double>, 12> wages;
    std::array<std::optional<double>, 12> monthTaxes; // Text14-Text25; none: empty text
    double bonus = 0;                                 // Text26, jiangjin1
    std::optional<double> bonusTax;                   // Text27, nianshui; none: empty text
    double total = 0;                                 // Text28, totalshui
};

// Works out the sheet of a plan: the wages of the last yuefenshu months, their
// taxes by the plan's rate and quick deduction, the bonus, the tax it adds to
// that of the bonuses already paid (plan.nianshui as it came in when x0 names
// no bonus bracket) and the total of all of them.
PlanSheet rate(const Plan &plan);

} // namespace tovanic
