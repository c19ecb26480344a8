#include "window/year_planner/row_plan.h"

#include "payroll/output/csv_rows.h"
#include "payroll/plan/annual_planner.h"
#include "payroll/plan/cell_amounts.h"
#include "payroll/plan/cents_planner.h"
#include "payroll/text/shown.h"

namespace tovanic::planner {

using payroll::AmountError;
using payroll::Cell;
using payroll::CellKind;
using payroll::PlanCell;
using payroll::PlanValue;
using payroll::RowCells;
using payroll::RowError;

namespace {

// The plan's column of the bonus, under every schedule.
constexpr std::string_view kBonusColumn = "一次性奖金";

// A value as tovanic-plan's CSV writes it.
std::string valueText(const PlanValue &value) {
    char text[payroll::kMostPlanFieldBytes];
    return std::string(text, payroll::putPlanValue(text, value));
}

// The amounts the curve needs, from cells the planner has read without
// error: read again by the planner's own rules.
cents::AnnualInputs2019 amountsOf(const payroll::AnnualPlanner &planner, const RowCells &cells) {
    cents::AnnualInputs2019 in;
    planner.readInputs(cells, in);
    return in;
}

cents::AnnualInputs2019 amountsOf(const payroll::CentsPlanner &planner, const RowCells &cells) {
    payroll::CentsPlanner::Inputs monthly;
    planner.readInputs(cells, monthly);
    cents::AnnualInputs2019 in;
    in.pay = monthly.pay;
    in.months = monthly.months;
    in.paidBonus = monthly.paid;
    return in;
}

template <class Planner>
void planWith(const Planner &planner, const InputTexts &texts, const cents::Rules &rules,
              RowPlan &plan) {
    plan.columns = Planner::columns();
    RowCells cells;
    for (const payroll::InputColumn &column : payroll::kInputColumns)
        if (readsColumn(rules, column)) {
            const std::string &text = texts[payroll::planCellIndex(column.cell)];
            cells[column.cell] = Cell(CellKind::Field, text);
        }
    std::array<PlanValue, payroll::kMostPlanColumns> values{};
    const std::span<PlanValue> planValues(values.data(), plan.columns.size());
    // A bad cell stands in as one that reads, so that the next bad one is
    // found too and each is told beside its own field: an empty one where
    // the column may be empty, else 1, an amount and a month count.
    static constexpr std::string_view kReadable = "1";
    bool bad = false;
    for (std::size_t tries = 0; tries <= payroll::kPlanCellCount; ++tries) {
        typename Planner::Sums sums;
        const RowError error = planner.plan(cells, planValues, sums);
        if (!error) {
            if (bad)
                return;
            for (std::size_t k = 0; k < planValues.size(); ++k) {
                plan.values.push_back(valueText(planValues[k]));
                if (plan.columns[k] == kBonusColumn)
                    plan.bonus = planValues[k].whole;
            }
            plan.inputs = amountsOf(planner, cells);
            return;
        }
        if (error.kind == RowError::NoPlan) {
            plan.noPlan = "the planner gives no plan for this row";
            return;
        }
        const std::size_t index = payroll::planCellIndex(error.cell);
        plan.errors[index] = std::string(payroll::inputColumn(error.cell).chinese) + ": " +
                             payroll::shown(texts[index]) + " " +
                             payroll::amountErrorText(error.amount);
        cells[error.cell] =
            payroll::inputColumn(error.cell).required ? Cell(CellKind::Field, kReadable) : Cell();
        bad = true;
    }
}

} // namespace

bool readsColumn(const cents::Rules &rules, const payroll::InputColumn &column) {
    return column.readUnder(rules.model == cents::TaxModel::Annual);
}

RowPlan planRow(const cents::Rules &rules, const InputTexts &texts) {
    RowPlan plan;
    // The tax year of the clock, as tovanic-plan takes without --year.
    if (rules.model == cents::TaxModel::Annual)
        planWith(payroll::AnnualPlanner(false, payroll::AnnualPlanner::yearOfTheClock()), texts,
                 rules, plan);
    else
        planWith(payroll::CentsPlanner{&rules}, texts, rules, plan);
    return plan;
}

} // namespace tovanic::planner
