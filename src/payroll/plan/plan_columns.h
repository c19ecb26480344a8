#pragma once

#include <cstddef>
#include <string_view>

namespace tovanic::payroll {

// The names of the columns the plan of a monthly schedule appends, in order.
inline constexpr std::string_view kPlanColumns[] = {
    "月薪",   "多一分月数", "多一分月税", "月税",         "一次性奖金",
    "奖金税", "总税",       "已扣税",     "全按月薪总税", "节税"};

// The names of the columns the plan of 2019 appends, in order: what each
// month of the year withholds, empty for the months before those left; then
// what the settlement of the year will bring.
// clang-format off
inline constexpr std::string_view kAnnualPlanColumns[] = {
    "月薪",
    "多一分月数",
    "一次性奖金",
    "奖金税",
    "全年综合所得税",
    "1月预扣", "2月预扣", "3月预扣", "4月预扣", "5月预扣", "6月预扣",
    "7月预扣", "8月预扣", "9月预扣", "10月预扣", "11月预扣", "12月预扣",
    "预扣合计",
    "总税",
    "已扣税",
    "全部并入综合所得总税",
    "节税",
    "汇算应纳税额",
    "已预缴税额",
    "应补退税额",
    "免予汇算",
    "较优计税方式",
};
// clang-format on

// The most columns a plan appends.
inline constexpr std::size_t kMostPlanColumns = std::size(kAnnualPlanColumns);

} // namespace tovanic::payroll
