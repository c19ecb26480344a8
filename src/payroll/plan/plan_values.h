#pragma once

#include <cstdint>

namespace tovanic::payroll {

// One value of a row's plan, as a planner works it out and before any output
// writes it.
struct PlanValue {
    enum class Kind : unsigned char {
        Empty,  // no value: the cell stays empty
        Cents,  // an amount paid or withheld, in cents
        Count,  // a number of months
        Amount, // the window's amount, unrounded (it may be no finite number)
    };
    // No initializers: a row's values are filled in by its planner, and
    // PlanValue{} is an empty value.
    Kind kind;
    std::int64_t whole; // Cents: the cents; Count: the count
    double amount;      // Amount

    static PlanValue cents(std::int64_t cents) { return {Kind::Cents, cents, 0}; }
    static PlanValue count(int count) { return {Kind::Count, count, 0}; }
    static PlanValue windowAmount(double amount) { return {Kind::Amount, 0, amount}; }
};

} // namespace tovanic::payroll
