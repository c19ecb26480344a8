#pragma once

#include "core/cents_engine/annual_plan_2019.h"
#include "core/cents_engine/deduction_caps.h"
#include "core/cents_engine/settlement_2019.h"
#include "payroll/plan/plan_columns.h"
#include "payroll/plan/row_planner.h"
#include "payroll/text/cents_text.h"

#include <array>
#include <span>
#include <string>

namespace tovanic::payroll {

// Rows planned in cents under the rules of 2019 (planAnnual2019): the year's
// comprehensive income withheld cumulatively, one bonus taxed on its own,
// and what the settlement of the year will bring (settle2019). Amounts with
// at most two decimals in, amounts in cents out (kAnnualPlanColumns).
class AnnualPlanner {
  public:
    static constexpr bool kReadsAnnualColumns = true;
    static std::span<const std::string_view> columns() { return kAnnualPlanColumns; }

    // The tax year: the caps of the deductions, the exemptions from the
    // settlement, and whether a bonus may still be taxed on its own.
    static constexpr int kFirstYear = 2019;
    static constexpr int kLastYear = 9999;
    // The calendar year of the clock, where the program runs, within those.
    static int yearOfTheClock();
    AnnualPlanner() : AnnualPlanner(false, kFirstYear) {}
    // foldBonus: no bonus, everything paid as wages.
    AnnualPlanner(bool foldBonus, int year);

    int year() const { return year_; }

    // The sums of 总税 and 节税 over rows, exact, and the rows that make
    // little sense but are planned all the same, or whose deductions were
    // cut to what the rules allow.
    struct Sums {
        CentsSum total, saving;
        long long moreThan12Months = 0;    // months worked and months left above 12
        long long deductionsAboveWage = 0; // special + additional above the month's wage
        long long overCap = 0;             // rows with a deduction above its cap
        std::array<long long, cents::kDeductionItems> overCapOf{}; // and of each item
        long long bothHousing = 0; // 住房贷款利息 and 住房租金 both: the lesser dropped

        // Adds the sums of rows that come after these.
        void addLater(const Sums &later) {
            total.add(later.total);
            saving.add(later.saving);
            moreThan12Months += later.moreThan12Months;
            deductionsAboveWage += later.deductionsAboveWage;
            overCap += later.overCap;
            for (std::size_t i = 0; i < overCapOf.size(); ++i)
                overCapOf[i] += later.overCapOf[i];
            bothHousing += later.bothHousing;
        }
        std::string totalText() const { return total.text(); }
        std::string savingText() const { return saving.text(); }
    };

    RowError plan(const RowCells &cells, std::span<PlanValue> values, Sums &sums) const;

    // The amounts of a row as plan() reads them, each deduction cut to its
    // cap; or why a cell cannot be read.
    RowError readInputs(const RowCells &cells, cents::AnnualInputs2019 &in) const;

  private:
    // Into inputs as they are made, which the cells not read leave so.
    RowError read(const RowCells &cells, cents::AnnualInputs2019 &in,
                  std::array<bool, cents::kDeductionItems> &over, bool &bothHousing) const;

    // What an item may be of the year, found once: kUnchecked for an item
    // not capped (or capped for each child, whom the payroll does not
    // count), else the cap of a month, or of the year where capYear_.
    static constexpr Cents kUnchecked = -1;

    bool foldBonus_;
    bool separateOver_; // the year is after the last of a bonus taxed on its own
    int year_;
    const cents::ExemptionYears *exemptions_; // of year_, found once
    std::array<Cents, cents::kDeductionItems> cap_{};
    std::array<bool, cents::kDeductionItems> capYear_{};
};

// The input column of a deduction item.
constexpr PlanCell deductionCell(cents::DeductionItem item) {
    return static_cast<PlanCell>(planCellIndex(kFirstDeductionCell) +
                                 static_cast<std::size_t>(item));
}

} // namespace tovanic::payroll
