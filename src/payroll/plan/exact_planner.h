#pragma once

#include "payroll/plan/row_cells.h"

#include <string>
#include <utility>
#include <vector>

namespace tovanic::payroll {

// Rows planned as the window plans them (planFor), the amounts unrounded:
// any number of decimals in, the window's amount texts out.
struct ExactRows {
    // The sums of 总税 and 节税 over rows, as doubles added up one row after
    // the other in the order of the file, whichever thread planned them: the
    // sums of a batch keep each row's, those of the file add them up.
    struct Sums {
        double total = 0, saving = 0;                // the file's
        std::vector<std::pair<double, double>> rows; // a batch's, in order

        // Adds the rows of sums that come after these, one by one.
        void addLater(const Sums &later) {
            for (const auto &[rowTotal, rowSaving] : later.rows) {
                total += rowTotal;
                saving += rowSaving;
            }
        }
        std::string totalText() const;
        std::string savingText() const;
    };

    // Reads the row's cells and appends its plan columns to out, each after
    // a comma, and adds the row to sums; appends nothing on trouble.
    static RowTrouble plan(const RowCells &cells, std::string &out, Sums &sums);
};

} // namespace tovanic::payroll
