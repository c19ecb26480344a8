#include "payroll/client/layouts.h"

#include "payroll/text/utf8.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace tovanic::payroll::client {

namespace {

using F = Field;
constexpr bool kRequired = true;

// The wage template as the client has grown it, one row a column with the
// versions (by their number of columns: 22 of 2019, 24, 28, 29, 30 from
// 2022-12-26 with 累计个人养老金) that have it, in the client's order. They
// are matched by name, never by place, so that an inserted column moves
// nothing.
constexpr int kWageVersions[] = {22, 24, 28, 29, 30};
using Versions = unsigned;
constexpr Versions in(int columns) {
    Versions bit = 1;
    for (const int version : kWageVersions) {
        if (version == columns)
            return bit;
        bit <<= 1;
    }
    return 0;
}
// That version and those after it.
constexpr Versions since(int columns) {
    Versions versions = 0;
    for (const int version : kWageVersions)
        if (version >= columns)
            versions |= in(version);
    return versions;
}
constexpr Versions kEvery = since(22);

struct WageColumn {
    Column column;
    Versions versions;
};
constexpr WageColumn kWageColumns[] = {
    {{"工号", F::JobNumber}, kEvery},
    {{"姓名", F::Name, kRequired}, kEvery},
    {{"证件类型", F::IdType, kRequired}, kEvery},
    {{"证件号码", F::IdNumber, kRequired}, kEvery},
    {{"本期收入", F::Income}, kEvery},
    {{"本期免税收入", F::TaxFree}, kEvery},
    {{"基本养老保险费", F::Pension}, kEvery},
    {{"基本医疗保险费", F::Medical}, kEvery},
    {{"失业保险费", F::Unemployment}, kEvery},
    {{"住房公积金", F::HousingFund}, kEvery},
    {{"累计子女教育", F::ChildEducation}, kEvery},
    {{"累计继续教育", F::ContinuingEducation}, kEvery},
    {{"累计住房贷款利息", F::MortgageInterest}, kEvery},
    {{"累计住房租金", F::Rent}, kEvery},
    {{"累计赡养老人", F::ElderlyCare}, kEvery},
    {{"累计3岁以下婴幼儿照护", F::InfantCare}, since(29)},
    {{"累计个人养老金", F::PrivatePension}, since(30)},
    {{"企业(职业)年金", F::Annuity}, kEvery},
    {{"商业健康保险", F::HealthInsurance}, kEvery},
    {{"税延养老保险", F::DeferredPension}, kEvery},
    {{"公务交通费用", F::None}, since(28)},
    {{"通讯费用", F::None}, since(28)},
    {{"律师办案费用", F::None}, since(28)},
    {{"住房公积金调整", F::None}, in(24) | in(28) | in(29)},
    {{"住房公积金和年金调整", F::None}, since(30)},
    {{"西藏附加减除费用", F::None}, since(28)},
    {{"其他", F::Other}, kEvery},
    {{"准予扣除的捐赠额", F::Donation}, kEvery},
    {{"减免税额", F::None}, kEvery},
    {{"协定减免", F::None}, since(24)},
    {{"备注", F::None}, kEvery},
};

// The columns of one version of the wage template.
template <int Columns> constexpr auto wageTemplateColumns() {
    std::array<Column, Columns> columns{};
    std::size_t k = 0;
    for (const WageColumn &wage : kWageColumns)
        if (wage.versions & in(Columns))
            columns[k++] = wage.column;
    // A version has as many columns as its number says, or the table is wrong.
    if (k != Columns)
        throw "a version of the wage template lacks columns or has too many";
    return columns;
}
constexpr auto kWages30 = wageTemplateColumns<30>();
constexpr auto kWages29 = wageTemplateColumns<29>();
constexpr auto kWages28 = wageTemplateColumns<28>();
constexpr auto kWages24 = wageTemplateColumns<24>();
constexpr auto kWages22 = wageTemplateColumns<22>();

constexpr Column kBonus[] = {
    {"工号", F::JobNumber},
    {"姓名", F::Name, kRequired},
    {"证件类型", F::IdType, kRequired},
    {"证件号码", F::IdNumber, kRequired},
    {"全年一次性奖金额", F::Bonus, kRequired},
    {"免税收入", F::None},
    {"其他", F::None},
    {"准予扣除的捐赠额", F::None},
    {"减免税额", F::None},
    {"协定减免", F::None},
    {"备注", F::None},
};

// The list export of wages: a row a person and month.
constexpr Column kWageList[] = {
    {"工号", F::JobNumber},
    {"姓名", F::Name, kRequired},
    {"证件类型", F::IdType, kRequired},
    {"证件号码", F::IdNumber, kRequired},
    {"所得期间起", F::PeriodFrom, kRequired},
    {"所得期间止", F::PeriodTo},
    {"本期收入", F::Income, kRequired},
    {"本期免税收入", F::TaxFree},
    {"基本养老保险费", F::Pension},
    {"基本医疗保险费", F::Medical},
    {"失业保险费", F::Unemployment},
    {"住房公积金", F::HousingFund},
    {"累计子女教育", F::ChildEducation},
    {"累计继续教育", F::ContinuingEducation},
    {"累计住房贷款利息", F::MortgageInterest},
    {"累计住房租金", F::Rent},
    {"累计赡养老人", F::ElderlyCare},
    {"累计3岁以下婴幼儿照护", F::InfantCare},
    {"累计个人养老金", F::PrivatePension},
    {"企业(职业)年金", F::Annuity},
    {"商业健康保险", F::HealthInsurance},
    {"税延养老保险", F::DeferredPension},
    {"其他", F::Other},
    {"准予扣除的捐赠额", F::Donation},
    {"税前扣除项目合计", F::None},
    {"减免税额", F::None},
    {"协定减免", F::None},
    {"减除费用标准", F::None},
    {"已缴税额", F::Withheld, kRequired},
    {"备注", F::None},
};

// The tax calculation detail: the year's totals so far, a row a person and
// period.
constexpr Column kTaxDetail[] = {
    {"姓名", F::Name, kRequired},
    {"证件类型", F::IdType, kRequired},
    {"证照号码", F::IdNumber, kRequired},
    {"税款所属期起", F::PeriodFrom},
    {"税款所属期止", F::PeriodTo, kRequired},
    {"所得项目", F::IncomeItem},
    {"本期收入", F::Income},
    {"本期免税收入", F::TaxFree},
    {"累计收入额", F::CumIncome, kRequired},
    {"累计免税收入", F::CumTaxFree},
    {"累计减除费用", F::CumAllowance, kRequired},
    {"累计专项扣除", F::CumSpecial},
    {"累计子女教育", F::ChildEducation},
    {"累计继续教育", F::ContinuingEducation},
    {"累计住房贷款利息", F::MortgageInterest},
    {"累计住房租金", F::Rent},
    {"累计赡养老人", F::ElderlyCare},
    {"累计3岁以下婴幼儿照护", F::InfantCare},
    {"累计个人养老金", F::PrivatePension},
    {"累计其他扣除", F::CumOther},
    {"累计准予扣除的捐赠", F::CumDonation},
    {"累计应纳税所得额", F::None},
    {"税率", F::None},
    {"速算扣除数", F::None},
    {"累计应纳税额", F::None},
    {"累计减免税额", F::None},
    {"累计应扣缴税额", F::None},
    {"累计已预缴税额", F::CumPrepaid, kRequired},
    {"累计应补(退)税额", F::CumBalance, kRequired},
    {"备注", F::None},
};

// The withholding return of a month, by the names of its lowest header
// cells (the groups above them, 本月(次)情况, 累计情况, 税款计算, are not
// columns).
constexpr Column kReturn[] = {
    {"序号", F::None},
    {"姓名", F::Name, kRequired},
    {"身份证件类型", F::IdType, kRequired},
    {"身份证件号码", F::IdNumber, kRequired},
    {"纳税人识别号", F::None},
    {"是否为非居民个人", F::None},
    {"所得项目", F::IncomeItem},
    {"收入", F::Income},
    {"费用", F::None},
    {"免税收入", F::TaxFree},
    {"基本养老保险费", F::None},
    {"基本医疗保险费", F::None},
    {"失业保险费", F::None},
    {"住房公积金", F::None},
    {"年金", F::None},
    {"商业健康保险", F::None},
    {"税延养老保险", F::None},
    {"财产原值", F::None},
    {"允许扣除的税费", F::None},
    {"其他", F::None},
    {"累计收入额", F::CumIncome, kRequired},
    {"累计减除费用", F::CumAllowance, kRequired},
    {"累计专项扣除", F::CumSpecial},
    {"子女教育", F::ChildEducation},
    {"继续教育", F::ContinuingEducation},
    {"住房贷款利息", F::MortgageInterest},
    {"住房租金", F::Rent},
    {"赡养老人", F::ElderlyCare},
    {"3岁以下婴幼儿照护", F::InfantCare},
    {"累计个人养老金", F::PrivatePension},
    {"累计其他扣除", F::CumOther},
    {"减按计税比例", F::None},
    {"准予扣除的捐赠额", F::CumDonation},
    {"应纳税所得额", F::None},
    {"税率/预扣率", F::None},
    {"速算扣除数", F::None},
    {"应纳税额", F::None},
    {"减免税额", F::None},
    {"已缴税额", F::CumPrepaid, kRequired},
    {"应补/退税额", F::CumBalance, kRequired},
    {"备注", F::None},
};

// The pay still to come, a row a person, joined to the client's file by
// the identity number.
constexpr Column kPayFile[] = {
    {"证件类型", F::IdType},         {"证件号码", F::IdNumber, kRequired}, {"姓名", F::Name},
    {"待发薪金", F::Pay, kRequired}, {"剩余月份数", F::MonthsLeft},
};

constexpr Layout kLayouts[] = {
    {LayoutKind::WageTemplate, "the wage template (30 columns)", "正常工资薪金收入", 30, kWages30},
    {LayoutKind::WageTemplate, "the wage template (29 columns)", "正常工资薪金收入", 29, kWages29},
    {LayoutKind::WageTemplate, "the wage template (28 columns)", "正常工资薪金收入", 28, kWages28},
    {LayoutKind::WageTemplate, "the wage template (24 columns)", "正常工资薪金收入", 24, kWages24},
    {LayoutKind::WageTemplate, "the wage template (22 columns)", "正常工资薪金收入", 22, kWages22},
    {LayoutKind::BonusTemplate, "the bonus template", "全年一次性奖金收入", 0, kBonus},
    {LayoutKind::WageList, "the client's list export of wages", "", 0, kWageList},
    {LayoutKind::TaxDetail, "the client's tax calculation detail", "", 0, kTaxDetail},
    {LayoutKind::Return, "the withholding return", "", 0, kReturn},
    {LayoutKind::PayFile, "the pay file", "", 0, kPayFile},
};

bool isDropped(char32_t point) {
    return point == '\n' || point == '\r' || point == ' ' || point == '\t' || point == '*' ||
           point == 0x3000 || point == 0xFF0A; // the ideographic space, the full-width *
}

} // namespace

std::span<const Layout> layouts() {
    return kLayouts;
}

const Layout *wageTemplate(int columns) {
    for (const Layout &layout : kLayouts)
        if (layout.kind == LayoutKind::WageTemplate && layout.version == columns)
            return &layout;
    return nullptr;
}

const Layout &bonusTemplate() {
    return *std::find_if(std::begin(kLayouts), std::end(kLayouts), [](const Layout &layout) {
        return layout.kind == LayoutKind::BonusTemplate;
    });
}

std::string normalisedName(std::string_view name) {
    std::string normal;
    for (std::size_t i = 0; i < name.size();) {
        const CodePoint at = codePointAt(name, i);
        i += at.length;
        if (isDropped(at.point))
            continue;
        if (at.point >= 0xFF01 && at.point <= 0xFF5E) // full-width ASCII
            normal += static_cast<char>(at.point - 0xFEE0);
        else
            appendUtf8(normal, at.point);
    }
    return normal;
}

const Layout *recogniseLayout(const std::vector<std::string> &names) {
    const auto has = [&](std::string_view name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    const Layout *best = nullptr;
    long bestUnknown = 0, bestScore = 0;
    for (const Layout &layout : kLayouts) {
        if (layout.kind == LayoutKind::PayFile) // the program's own, never guessed
            continue;
        long found = 0;
        bool required = true;
        for (const Column &column : layout.columns) {
            found += has(column.name);
            required = required && (!column.required || has(column.name));
        }
        // The header's names of the client that the layout does not know:
        // the columns that tell one file from another (所得期间起 of the
        // list export, 公务交通费用 of the template).
        long unknown = 0;
        for (const std::string &name : names) {
            const auto known = [&](const Layout &other) {
                return std::any_of(other.columns.begin(), other.columns.end(),
                                   [&](const Column &column) { return column.name == name; });
            };
            unknown +=
                !known(layout) &&
                std::any_of(std::begin(kLayouts), std::end(kLayouts), [&](const Layout &other) {
                    return other.kind != LayoutKind::PayFile && known(other);
                });
        }
        const long columns = static_cast<long>(layout.columns.size());
        const long score = found - (columns - found);
        // Its required columns, or half its names at least (a file that
        // lacks a required one is told so); the fewest names of another
        // layout, then the most of its own less those it lacks; of two as
        // good, the first (the newer).
        if (!(required || 2 * found >= columns))
            continue;
        if (!best || unknown < bestUnknown || (unknown == bestUnknown && score > bestScore)) {
            best = &layout;
            bestUnknown = unknown;
            bestScore = score;
        }
    }
    return best;
}

std::size_t columnOf(const Layout &layout, const std::vector<std::string> &names, Field field) {
    for (const Column &column : layout.columns) {
        if (column.field != field)
            continue;
        const auto found = std::find(names.begin(), names.end(), column.name);
        if (found != names.end())
            return static_cast<std::size_t>(found - names.begin());
    }
    return std::string::npos;
}

} // namespace tovanic::payroll::client
