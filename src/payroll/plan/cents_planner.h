#pragma once

#include "core/cents_engine/schedules.h"
#include "payroll/text/cents_sum.h"
#include "payroll/plan/row_cells.h"

#include <string>

namespace tovanic::payroll {

// Rows planned in cents under monthly rules, by planMonthlyRow. Amounts with
// at most two decimals in, amounts with two decimals out.
struct CentsRows {
    // The monthly rules; never null.
    const cents::Rules *rules = &cents::defaultRules();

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
