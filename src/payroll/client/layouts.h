#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovanic::payroll::client {

// What a column of the withholding client's files means for a plan. Most
// columns of the client are carried for the clerk and mean nothing to it.
enum class Field : unsigned char {
    None, // carried, or written empty
    JobNumber,
    Name,
    IdType,
    IdNumber,
    PeriodFrom, // the first day of the month of a row
    PeriodTo,   // its last day
    IncomeItem, // 所得项目: wages or a one-time bonus
    Income,     // this month's income
    TaxFree,    // this month's tax-free income
    Pension,    // the four insurances and the housing fund, this month's
    Medical,
    Unemployment,
    HousingFund,
    ChildEducation, // the special additional deductions, the year's totals so far
    ContinuingEducation,
    MortgageInterest,
    Rent,
    ElderlyCare,
    InfantCare,
    PrivatePension,
    Annuity, // the other deductions, this month's
    HealthInsurance,
    DeferredPension,
    Other,
    Donation,
    Withheld,     // tax withheld this month
    Bonus,        // a one-time bonus of the bonus template
    CumIncome,    // the year's totals so far of the calculation detail and the return
    CumTaxFree,   // ...
    CumAllowance, // 5000 a month employed here
    CumSpecial,   // the four insurances and the fund
    CumOther,     // the other deductions
    CumDonation,  // donations
    CumPrepaid,   // withheld before this month
    CumBalance,   // withheld this month (negative: refunded)
    Pay,          // the pay file: the pay still to come this year
    MonthsLeft,   // the pay file: the months it is paid over
};

// A column of a layout: its name as the client writes it (normalised, as
// normalisedName makes it), what it means, and whether a file of the layout
// cannot do without it (the client marks those of its templates with *).
struct Column {
    std::string_view name;
    Field field;
    bool required = false;
};

enum class LayoutKind : unsigned char {
    WageTemplate,  // 正常工资薪金收入, what the client imports each month
    BonusTemplate, // 全年一次性奖金收入
    WageList,      // the list export: one row a person and month
    TaxDetail,     // the tax calculation detail: one row a person and period
    Return,        // the withholding return, its header over several rows
    PayFile,       // this program's own: the pay still to come, a person a row
};

struct Layout {
    LayoutKind kind;
    std::string_view title; // how messages name it
    std::string_view sheet; // the client's sheet name; empty: any
    int version;            // of a wage template: its columns (22 ... 30); 0 for the others
    std::span<const Column> columns;
};

// Every layout the program knows.
std::span<const Layout> layouts();
// The wage template of `columns` columns (22, 24, 28, 29, 30), or nullptr.
const Layout *wageTemplate(int columns);
const Layout &bonusTemplate();

// A column's name as the layouts hold it: line breaks, blanks (full-width
// ones too) and the * of a required column dropped, and the full-width forms
// of ASCII (（）／) as ASCII.
std::string normalisedName(std::string_view name);

// The layout of the client that a header row (normalised) fits best: of
// those whose required columns it names, or half their columns at least,
// the one it names the fewest columns of other layouts beside, then the one
// whose names it holds most of, less those it lacks; nullptr: none. The pay
// file is never guessed.
const Layout *recogniseLayout(const std::vector<std::string> &names);

// The column of `field` among the names, or npos.
std::size_t columnOf(const Layout &layout, const std::vector<std::string> &names, Field field);

} // namespace tovanic::payroll::client
