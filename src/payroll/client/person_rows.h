#pragma once

#include "payroll/client/year_so_far.h"
#include "payroll/input/source_rows.h"
#include "payroll/plan/row_cells.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tovanic::payroll::client {

// The inputs of a plan that a person's year fills, one input a row; the
// deduction items are in kItemInputs.
struct PersonInput {
    PlanCell cell;
    long long (*value)(const PersonYear &); // cents, or a count of months
    bool months;
};
inline constexpr PersonInput kPersonInputs[] = {
    {PlanCell::Pay, [](const PersonYear &p) -> long long { return p.pay; }, false},
    {PlanCell::Months, [](const PersonYear &p) -> long long { return p.monthsLeft; }, true},
    {PlanCell::Paid, [](const PersonYear &p) -> long long { return p.paidBonus; }, false},
    {PlanCell::WagesPaid, [](const PersonYear &p) -> long long { return p.wagesPaid; }, false},
    {PlanCell::Withheld, [](const PersonYear &p) -> long long { return p.withheld; }, false},
    {PlanCell::MonthsWorked, [](const PersonYear &p) -> long long { return p.monthsWorked; }, true},
};

// Which input of a plan each deduction item fills (or adds to), a month's
// amount: the insurances and the fund their sum, 每月专项扣除; the others
// each its own column, which the plan caps by the rules of the year.
struct ItemInput {
    Item item;
    PlanCell cell;
};
inline constexpr ItemInput kItemInputs[] = {
    {Item::Pension, PlanCell::Special},
    {Item::Medical, PlanCell::Special},
    {Item::Unemployment, PlanCell::Special},
    {Item::HousingFund, PlanCell::Special},
    {Item::ChildEducation, PlanCell::ChildrenEducation},
    {Item::ContinuingEducation, PlanCell::ContinuingEducation},
    {Item::MortgageInterest, PlanCell::MortgageInterest},
    {Item::Rent, PlanCell::HousingRent},
    {Item::ElderlyCare, PlanCell::ElderlyCare},
    {Item::InfantCare, PlanCell::InfantCare},
    {Item::PrivatePension, PlanCell::PrivatePension},
    {Item::Annuity, PlanCell::Annuity},
    {Item::HealthInsurance, PlanCell::HealthInsurance},
    {Item::DeferredPension, PlanCell::TaxDeferredPension},
    {Item::Other, PlanCell::OtherDeduction},
    {Item::Donation, PlanCell::Donation},
};

// The columns carried before the plan's inputs: who the row is.
inline constexpr std::string_view kIdentityColumns[] = {"工号", "姓名", "证件类型", "证件号码"};

// The persons as the rows of a payroll that a plan of 2019 reads: a header
// of kIdentityColumns and the inputs (by their Chinese names), then a row a
// person. A row's line is that of the person's last row in the client's
// file, so that messages name it there.
class PersonRows : public RecordSource {
  public:
    PersonRows(const std::vector<PersonYear> &persons, const ClientTable &client);

    bool read(SourceRows &into, std::size_t mostRecords, std::size_t mostBytes) override;
    std::string place(long line, std::size_t column) const override;

  private:
    SourceRows rows_;
    std::size_t next_ = 0;
    const ClientTable &client_;
};

} // namespace tovanic::payroll::client
