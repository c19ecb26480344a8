#pragma once

#include "core/cents_engine/cents.h"
#include "core/cents_engine/schedule.h"

#include <span>
#include <string_view>

namespace tovanic::cents {

// From March 2008 to August 2011: 2000 a month, nine brackets from 5 % to
// 45 %.
// clang-format off
inline constexpr Bracket kBracketsMarch2008[] = {
    {     50000,  5,        0},
    {    200000, 10,     2500},
    {    500000, 15,    12500},
    {   2000000, 20,    37500},
    {   4000000, 25,   137500},
    {   6000000, 30,   337500},
    {   8000000, 35,   637500},
    {  10000000, 40,  1037500},
    {  kNoUpper, 45,  1537500},
};
// clang-format on
inline constexpr Schedule kMarch2008{200000, kBracketsMarch2008};

// From October to December 2018: 5000 a month, seven brackets from 3 % to
// 45 %. From 2019 the same table, as the annual one divided by twelve, taxes
// a one-time bonus on its own.
// clang-format off
inline constexpr Bracket kBracketsOctober2018[] = {
    {    300000,  3,        0},
    {   1200000, 10,    21000},
    {   2500000, 20,   141000},
    {   3500000, 25,   266000},
    {   5500000, 30,   441000},
    {   8000000, 35,   716000},
    {  kNoUpper, 45,  1516000},
};
// clang-format on
inline constexpr Schedule kOctober2018{500000, kBracketsOctober2018};

// From 2019, the comprehensive income of a year: 60000 a year (5000 a
// month), seven brackets of the year's taxable income from 3 % to 45 %. The
// allowance is kept here as the year's; the wage plan of 2019 counts it by
// the month with the other monthly deductions.
// clang-format off
inline constexpr Bracket kBracketsAnnual2019[] = {
    {   3600000,  3,        0},
    {  14400000, 10,   252000},
    {  30000000, 20,  1692000},
    {  42000000, 25,  3192000},
    {  66000000, 30,  5292000},
    {  96000000, 35,  8592000},
    {  kNoUpper, 45, 18192000},
};
// clang-format on
inline constexpr Schedule kAnnual2019{6000000, kBracketsAnnual2019};

// How the wages of a period are taxed: each month on its own, or the year's
// income together, withheld cumulatively month by month.
enum class TaxModel { Monthly, Annual };

// Which bonus a plan takes where several cost the same least total.
enum class TiePreference {
    // The bonus of the window's plan of the same row (its unrounded bonus to
    // the nearest cent) when it is one of them, otherwise the smallest: a
    // payroll of September 2011 keeps the window's plan where a cent's
    // rounding allows. Only for rules on the window's own table.
    WindowPlan,
    // The bonus of the least total before rounding when it is one of them,
    // otherwise the smallest.
    UnroundedOptimum,
};

// The rules in force over a period of days (ISO dates, both included; an
// empty `to` while they stay in force) and the notices that set them.
struct Rules {
    std::string_view name;
    std::string_view from;
    std::string_view to;
    std::string_view notice;
    TaxModel model;
    // Which of the bonuses of least total the plan takes. The monthly plan of
    // a row reads it; the plan of 2019 takes its unrounded optimum, as said.
    TiePreference tie;
    // Monthly: the wage schedule, whose table also taxes a one-time bonus.
    // Annual: the monthly-converted table, which taxes a one-time bonus
    // separately (its allowance is not used for that).
    Schedule monthly;
    // Annual only: the table of the year's taxable income.
    Schedule annual;
    // Annual only: the last day a one-time bonus may be taxed separately.
    std::string_view separateBonusUntil;
};

// Every set of rules, oldest first.
std::span<const Rules> allRules();

// The rules of that name, or nullptr.
const Rules *findRules(std::string_view name);

// The rules used when none are named: "2011-09".
const Rules &defaultRules();

} // namespace tovanic::cents
