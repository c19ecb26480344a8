#pragma once

#include "core/cents_engine/schedule.h"
#include "payroll/text/cents_sum.h"
#include "payroll/plan/row_cells.h"

#include <string>

namespace tovanic::payroll {

// Rows planned in cents under a monthly schedule: September 2011's by
// planInCents, any other by planMonthly. Amounts with at most two decimals
// in, amounts with two decimals out.
struct CentsRows {
    // The schedule; nullptr for September 2011's.
    const cents::Schedule *schedule = nullptr;

    // The sums of 总税 and 节税 over rows, exact.
    struct Sums {
        CentsSum total, saving;

        // Adds the sums of rows that come after these.
        void addLater(const Sums &later) {
            total.add(later.total);
            saving.add(later.saving);
        }
        std::string totalText() const { return total.text(); }
        std::string savingText() const { return saving.text(); }
    };

    // Reads the row's cells and appends its plan columns to out, each after
    // a comma, and adds the row to sums; appends nothing on trouble.
    RowTrouble plan(const RowCells &cells, std::string &out, Sums &sums) const;
};

} // namespace tovanic::payroll
