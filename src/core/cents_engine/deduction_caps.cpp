#include "core/cents_engine/deduction_caps.h"

namespace tovanic::cents {

namespace {

using enum DeductionItem;

// The caps as the notices set them, a row a period. The smaller rates of
// 住房租金 (1100 and 800, by the size of the city) and the share of 赡养老人
// between brothers and sisters are the payroll's to enter; the 3600 of a
// professional certificate under 继续教育 is a year's sum, not a month's.
// clang-format off
constexpr DeductionCap kCaps[] = {
    {ChildrenEducation,   2019, 2022,  100000, CapPer::MonthEachChild, "国发〔2018〕41号"},
    {ChildrenEducation,   2023,    0,  200000, CapPer::MonthEachChild, "国发〔2023〕13号"},
    {InfantCare,          2022, 2022,  100000, CapPer::MonthEachChild, "国发〔2022〕8号"},
    {InfantCare,          2023,    0,  200000, CapPer::MonthEachChild, "国发〔2023〕13号"},
    {ElderlyCare,         2019, 2022,  200000, CapPer::Month,          "国发〔2018〕41号"},
    {ElderlyCare,         2023,    0,  300000, CapPer::Month,          "国发〔2023〕13号"},
    {ContinuingEducation, 2019,    0,   40000, CapPer::Month,          "国发〔2018〕41号"},
    {MortgageInterest,    2019,    0,  100000, CapPer::Month,          "国发〔2018〕41号"},
    {HousingRent,         2019,    0,  150000, CapPer::Month,          "国发〔2018〕41号"},
    {PrivatePension,      2022,    0, 1200000, CapPer::Year,           "财政部 税务总局公告2022年第34号"},
    {HealthInsurance,     2019,    0,   20000, CapPer::Month,          "财税〔2017〕39号"},
    {TaxDeferredPension,  2019,    0,  100000, CapPer::Month,          "财税〔2018〕22号"},
};
// clang-format on

} // namespace

std::span<const DeductionCap> deductionCaps() {
    return kCaps;
}

bool isCapped(DeductionItem item) {
    return item != Annuity && item != OtherDeduction && item != Donation;
}

const DeductionCap *deductionCap(DeductionItem item, int year) {
    for (const DeductionCap &cap : kCaps)
        if (cap.item == item && year >= cap.first && (cap.last == 0 || year <= cap.last))
            return &cap;
    return nullptr;
}

} // namespace tovanic::cents
