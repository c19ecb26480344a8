/*
 * Keeps the tax rules of each period in one constant table, oldest first, and hands out views and
 * references into it. The table lives as long as the program, so callers may keep what they get.
 */
#include "core/cents_engine/schedules.h"

namespace tovanic::cents {

namespace {

// clang-format off
constexpr Rules kRules[] = {
    {"2008-03", "2008-03-01", "2011-08-31",
     "全国人民代表大会常务委员会关于修改《中华人民共和国个人所得税法》的决定"
     "（2007年12月29日），自2008年3月1日起施行：费用减除标准每月2000元",
     TaxModel::Monthly, TiePreference::UnroundedOptimum, kMarch2008, {}, {}},
    {"2011-09", "2011-09-01", "2018-09-30",
     "全国人民代表大会常务委员会关于修改《中华人民共和国个人所得税法》的决定"
     "（2011年6月30日），自2011年9月1日起施行：费用减除标准每月3500元，七级超额累进税率",
     TaxModel::Monthly, TiePreference::WindowPlan, kSeptember2011, {}, {}},
    {"2018-10", "2018-10-01", "2018-12-31",
     "财政部 税务总局关于2018年第四季度个人所得税减除费用和税率适用问题的通知"
     "（财税〔2018〕98号）：减除费用每月5000元",
     TaxModel::Monthly, TiePreference::UnroundedOptimum, kOctober2018, {}, {}},
    {"2019", "2019-01-01", "",
     "《中华人民共和国个人所得税法》（2018年8月31日修正），综合所得按年计算，"
     "累计预扣法（国家税务总局公告2018年第61号）；全年一次性奖金单独计税"
     "（财税〔2018〕164号，财政部 税务总局公告2021年第42号、2023年第30号延续至2027年12月31日）",
     TaxModel::Annual, TiePreference::UnroundedOptimum, kOctober2018, kAnnual2019, "2027-12-31"},
};
// clang-format on

} // namespace

std::span<const Rules> allRules() {
    return kRules;
}

const Rules *findRules(std::string_view name) {
    // The match is exact: "2011-09" finds its row, while a day such as "2011-09-01" gives nullptr.
    for (const Rules &rules : kRules)
        if (rules.name == name)
            return &rules;
    return nullptr;
}

const Rules &defaultRules() {
    // Picked by position, not by name: a row put in before "2011-09" would change the default
    // unless this index moves with it.
    return kRules[1];
}

} // namespace tovanic::cents
