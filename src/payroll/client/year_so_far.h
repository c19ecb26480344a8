#pragma once

#include "payroll/client/client_table.h"
#include "payroll/plan/cell_amounts.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace tovanic::payroll::client {

// The deductions of a person the client keeps apart, in the order of the
// wage template.
enum class Item : unsigned char {
    Pension, // the special deductions: the insurances and the fund, a month
    Medical,
    Unemployment,
    HousingFund,
    ChildEducation, // the special additional deductions: the client keeps the year's totals
    ContinuingEducation,
    MortgageInterest,
    Rent,
    ElderlyCare,
    InfantCare,
    PrivatePension,
    Annuity, // the other deductions, a month
    HealthInsurance,
    DeferredPension,
    Other,
    Donation,
};
inline constexpr std::size_t kItemCount = 16;

enum class ItemKind : unsigned char {
    Special,    // a month's, in the month's column
    Cumulative, // the year's total so far, in a 累计 column
    Monthly,    // an other deduction, a month's
};

// An item: the field of the wage template and the list export that holds
// it, and how.
struct ItemColumn {
    Item item;
    Field field;
    ItemKind kind;
};
inline constexpr ItemColumn kItems[kItemCount] = {
    {Item::Pension, Field::Pension, ItemKind::Special},
    {Item::Medical, Field::Medical, ItemKind::Special},
    {Item::Unemployment, Field::Unemployment, ItemKind::Special},
    {Item::HousingFund, Field::HousingFund, ItemKind::Special},
    {Item::ChildEducation, Field::ChildEducation, ItemKind::Cumulative},
    {Item::ContinuingEducation, Field::ContinuingEducation, ItemKind::Cumulative},
    {Item::MortgageInterest, Field::MortgageInterest, ItemKind::Cumulative},
    {Item::Rent, Field::Rent, ItemKind::Cumulative},
    {Item::ElderlyCare, Field::ElderlyCare, ItemKind::Cumulative},
    {Item::InfantCare, Field::InfantCare, ItemKind::Cumulative},
    {Item::PrivatePension, Field::PrivatePension, ItemKind::Cumulative},
    {Item::Annuity, Field::Annuity, ItemKind::Monthly},
    {Item::HealthInsurance, Field::HealthInsurance, ItemKind::Monthly},
    {Item::DeferredPension, Field::DeferredPension, ItemKind::Monthly},
    {Item::Other, Field::Other, ItemKind::Monthly},
    {Item::Donation, Field::Donation, ItemKind::Monthly},
};

constexpr std::size_t itemIndex(Item item) {
    return static_cast<std::size_t>(item);
}

// One person's year so far, as the client's file has it, typed.
struct PersonYear {
    std::string jobNumber, name, idType, idNumber;
    std::string idTypeText;  // as the file writes it (idType: normalised)
    std::size_t lastRow = 0; // the table's row of the last month
    int year = 0, lastMonth = 0;
    int monthsWorked = 0; // the months paid here this year
    Cents wagesPaid = 0;  // wage income less tax-free income
    Cents withheld = 0;   // withheld on it
    Cents paidBonus = 0;  // one-time bonuses of the calculation detail
    // Each item a month: the special and the other deductions as the last
    // month has them, the cumulative ones their totals over the months.
    std::array<Cents, kItemCount> monthly{};
    // The cumulative items' totals up to the last month.
    std::array<Cents, kItemCount> totals{};
    // The file splits the special deductions; otherwise (the detail, the
    // return) their sum is in Pension.
    bool specialSplit = true;
    // Joined from the pay file.
    Cents pay = 0;
    int monthsLeft = 0;

    Cents special() const;
    Cents additional() const;
};

// The persons of the client's file, in the order they first come, and the
// bad rows, each a message that names its cell ("FILE:Sheet1!D7: ...").
struct YearSoFar {
    int year = 0; // the tax year of every person, the plan's
    std::vector<PersonYear> persons;
    std::vector<std::string> bad;
};

// The year so far of each person of a list export (its months summed), a
// tax calculation detail or a withholding return (its last period). Throws
// DataError for a file of another layout (a template holds no year).
YearSoFar readYearSoFar(const ClientTable &table);

// The pay still to come and its months, from the pay file, joined by the
// identity number (and type, where the pay file has one); a person of one
// file but not the other is a bad row. The months left are the pay file's
// 剩余月份数, or the months after the last one exported.
void joinPayFile(YearSoFar &year, const ClientTable &client, const ClientTable &pay);

// Reading a cell of the client's files.
// An identity number as text: a sheet's number as its digits (a 居民身份证
// number is no number: 18 digits do not survive as one), trimmed.
bool idNumberText(const Cell &cell, std::string &number);
// The year and month of a period's cell: a date, or a text 2024-06-01,
// 2024-06, 2024/6/1, 2024年06月, 20240601.
bool readPeriod(const Cell &cell, int &year, int &month);
// An amount that may be negative (a refund).
AmountError readSignedCents(const Cell &cell, Cents &cents);

} // namespace tovanic::payroll::client
