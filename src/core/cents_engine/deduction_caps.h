#pragma once

#include "core/cents_engine/cents.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace tovanic::cents {

// The deductions of comprehensive income that a payroll keeps item by item:
// the special additional deductions, then the other deductions the law
// allows, then donations.
enum class DeductionItem : unsigned char {
    ChildrenEducation,   // 子女教育
    InfantCare,          // 3岁以下婴幼儿照护
    ElderlyCare,         // 赡养老人
    ContinuingEducation, // 继续教育
    MortgageInterest,    // 住房贷款利息
    HousingRent,         // 住房租金
    PrivatePension,      // 个人养老金
    Annuity,             // 企业(职业)年金
    HealthInsurance,     // 商业健康保险
    TaxDeferredPension,  // 税延养老保险
    OtherDeduction,      // 其他扣除
    Donation,            // 准予扣除的捐赠额
};
inline constexpr std::size_t kDeductionItems = 12;

// How a cap counts: an amount a month, a month for each child (which the
// payroll does not count, so it is not checked), or a year's sum.
enum class CapPer : unsigned char { Month, MonthEachChild, Year };

// One cap of one item over the tax years from `first` to `last` (0: still in
// force), and the notice that sets it.
struct DeductionCap {
    DeductionItem item;
    int first;
    int last;
    Cents cap;
    CapPer per;
    std::string_view notice;
};

// Every cap, oldest first for each item.
std::span<const DeductionCap> deductionCaps();

// Whether an item is capped at all: the annuities' 4 % of the wage base,
// other deductions and donations are the payroll's to work out.
bool isCapped(DeductionItem item);

// The cap of an item for a tax year, or nullptr where it has none in force
// that year (an item that is capped but not yet in force, 个人养老金 before
// 2022, has nothing to deduct).
const DeductionCap *deductionCap(DeductionItem item, int year);

} // namespace tovanic::cents
