#pragma once

#include "payroll/text/cents_sum.h"
#include "payroll/plan/row_cells.h"

#include <string>
#include <string_view>

namespace tovanic::payroll {

// The names of the columns the plan of 2019 appends, in order: what each
// month of the year withholds, empty for the months before those left.
inline constexpr std::string_view kAnnualPlanColumns[] = {
    "月薪",     "多一分月数",     "一次性奖金",
    "奖金税",   "全年综合所得税", "1月预扣",
    "2月预扣",  "3月预扣",        "4月预扣",
    "5月预扣",  "6月预扣",        "7月预扣",
    "8月预扣",  "9月预扣",        "10月预扣",
    "11月预扣", "12月预扣",       "预扣合计",
    "总税",     "已扣税",         "全部并入综合所得总税",
    "节税"};

// Rows planned in cents under the rules of 2019 (planAnnual2019): the year's
// comprehensive income withheld cumulatively, one bonus taxed on its own.
// Amounts with at most two decimals in, amounts with two decimals out.
struct AnnualRows {
    bool foldBonus = false; // no bonus: everything paid as wages

    // The sums of 总税 and 节税 over rows, exact, and the rows that make
    // little sense but are planned all the same.
    struct Sums {
        CentsSum total, saving;
        long long moreThan12Months = 0;    // months worked and months left above 12
        long long deductionsAboveWage = 0; // special + additional above the month's wage

        // Adds the sums of rows that come after these.
        void addLater(const Sums &later) {
            total.add(later.total);
            saving.add(later.saving);
            moreThan12Months += later.moreThan12Months;
            deductionsAboveWage += later.deductionsAboveWage;
        }
        std::string totalText() const { return total.text(); }
        std::string savingText() const { return saving.text(); }
    };

    // Reads the row's cells and appends its plan columns to out, each after
    // a comma, and adds the row to sums; appends nothing on trouble.
    RowTrouble plan(const RowCells &cells, std::string &out, Sums &sums) const;
};

} // namespace tovanic::payroll
