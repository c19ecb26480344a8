#include "payroll/plan/columns.h"

#include "payroll/text/ascii.h"
#include "payroll/text/shown.h"

#include <algorithm>
#include <utility>

namespace tovanic::payroll {

namespace {

struct ColumnName {
    std::string_view chinese;
    std::string_view english; // matched without regard to case
};

constexpr ColumnName kPay{"待发薪金", "pay"};
constexpr ColumnName kMonths{"剩余月份数", "months"};
constexpr ColumnName kPaid{"已发一次性奖金总和", "paid_bonus"};
constexpr ColumnName kWagesPaid{"已发工资", "wages_paid"};
constexpr ColumnName kWithheld{"已预扣税", "withheld"};
constexpr ColumnName kSpecial{"每月专项扣除", "special"};
constexpr ColumnName kAdditional{"每月专项附加扣除", "additional"};
constexpr ColumnName kMonthsWorked{"已任职月份数", "months_worked"};

bool names(std::string_view header, const ColumnName &column) {
    const std::string_view name = trimmed(header);
    return name == column.chinese || equalsIgnoringAsciiCase(name, column.english);
}

} // namespace

PayrollColumns::PayrollColumns(std::vector<std::string> header, const ErrorAt &errorAt,
                               bool annual2019)
    : header_(std::move(header)) {
    const auto find = [&](const ColumnName &column, bool required) {
        std::size_t found = kNoColumn;
        for (std::size_t i = 0; i < header_.size(); ++i) {
            if (!names(header_[i], column))
                continue;
            if (found != kNoColumn)
                throw errorAt(i, name(i) + ": " + shown(header_[i]) + " names the column " +
                                     std::string(column.chinese) + " a second time");
            found = i;
        }
        if (found == kNoColumn && required)
            throw errorAt(kNoColumn, "no column " + std::string(column.chinese) + " (or " +
                                         std::string(column.english) + ") in the header");
        return found;
    };
    pay_ = find(kPay, true);
    months_ = find(kMonths, true);
    paid_ = find(kPaid, false);
    if (annual2019) {
        wagesPaid_ = find(kWagesPaid, false);
        withheld_ = find(kWithheld, false);
        special_ = find(kSpecial, false);
        additional_ = find(kAdditional, false);
        monthsWorked_ = find(kMonthsWorked, false);
    }
}

std::string PayrollColumns::name(std::size_t column) const {
    if (column < header_.size()) {
        const std::string_view name = trimmed(header_[column]);
        if (!name.empty())
            return std::string(name);
    }
    return "column " + std::to_string(column + 1);
}

std::size_t PayrollColumns::column(PlanCell cell) const {
    switch (cell) {
    case PlanCell::Pay:
        return pay_;
    case PlanCell::Months:
        return months_;
    case PlanCell::Paid:
        return paid_;
    case PlanCell::WagesPaid:
        return wagesPaid_;
    case PlanCell::Withheld:
        return withheld_;
    case PlanCell::Special:
        return special_;
    case PlanCell::Additional:
        return additional_;
    case PlanCell::MonthsWorked:
        break;
    }
    return monthsWorked_;
}

} // namespace tovanic::payroll
