#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovanic::payroll {

// The texts a plan's value may be: what the settlement of 2019 will bring.
enum class PlanText : unsigned char {
    NotExempt,    // 免予汇算: no
    IncomeAtMost, // 免予汇算: yes, the income at most 120000
    DueAtMost,    // 免予汇算: yes, at most 400 due
    BonusApart,   // 较优计税方式
    BonusFolded,
};
inline constexpr std::string_view kPlanTexts[] = {
    "否", "是（收入不超过12万）", "是（补税不超过400）", "单独计税", "并入综合所得"};
inline constexpr std::size_t kMostPlanTextBytes = [] {
    std::size_t most = 0;
    for (const std::string_view text : kPlanTexts)
        most = std::max(most, text.size());
    return most;
}();

// One value of a row's plan, as a planner works it out and before any output
// writes it.
struct PlanValue {
    enum class Kind : unsigned char {
        Empty,  // no value: the cell stays empty
        Cents,  // an amount paid or withheld, in cents
        Count,  // a number of months
        Amount, // the window's amount, unrounded (it may be no finite number)
        Text,   // one of kPlanTexts
    };
    // No initializers: a row's values are filled in by its planner, and
    // PlanValue{} is an empty value.
    Kind kind;
    std::int64_t whole; // Cents: the cents; Count: the count; Text: its PlanText
    double amount;      // Amount

    static PlanValue cents(std::int64_t cents) { return {Kind::Cents, cents, 0}; }
    static PlanValue count(int count) { return {Kind::Count, count, 0}; }
    static PlanValue windowAmount(double amount) { return {Kind::Amount, 0, amount}; }
    static PlanValue planText(PlanText text) { return {Kind::Text, static_cast<int>(text), 0}; }
    std::string_view text() const { return kPlanTexts[static_cast<std::size_t>(whole)]; }
};

} // namespace tovanic::payroll
