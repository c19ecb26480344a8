#pragma once

#include "payroll/input/csv_fields.h"
#include "payroll/text/messages.h"
#include "payroll/plan/row_cells.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tovanic::payroll {

// The columns of a payroll that its plan reads, found by their names in the
// header: 待发薪金 (or pay), 剩余月份数 (or months) and, if the file has it,
// 已发一次性奖金总和 (or paid_bonus); under the rules of 2019 also, if the file
// has them, 已发工资 (wages_paid), 已预扣税 (withheld), 每月专项扣除 (special),
// 每月专项附加扣除 (additional) and 已任职月份数 (months_worked), which the
// monthly schedules carry through as any other column. Names are matched with
// the blanks around them trimmed, the English ones without regard to case.
class PayrollColumns {
  public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The error of `what` in a column of the header (kNone: the header as a
    // whole), as the input names its places.
    using ErrorAt = std::function<DataError(std::size_t column, const std::string &what)>;

    // Finds the columns in the header. Throws the DataError of errorAt when
    // the pay or the months have no column, or when a name names a column a
    // second time.
    PayrollColumns(const CsvFields &header, const ErrorAt &errorAt, bool annual2019 = false);

    // The fields of the header, which every row must have as many of.
    const std::vector<std::string> &header() const { return header_; }
    std::size_t pay() const { return pay_; }
    std::size_t months() const { return months_; }
    std::size_t paid() const { return paid_; } // kNone: the file has no such column

    // How messages name a column: its name in the header, or "column N".
    std::string name(std::size_t column) const;
    // The column of a cell that a planner reads.
    std::size_t column(RowTrouble::Cell cell) const;

    // The cells of a row that has as many fields as the header.
    RowCells cells(const CsvFields &row) const {
        const auto at = [&](std::size_t column) {
            return column == kNone ? std::string_view() : row.field(column);
        };
        return {row.field(pay_), row.field(months_), at(paid_),       at(wagesPaid_),
                at(withheld_),   at(special_),       at(additional_), at(monthsWorked_)};
    }

  private:
    std::vector<std::string> header_;
    std::size_t pay_ = kNone, months_ = kNone, paid_ = kNone;
    std::size_t wagesPaid_ = kNone, withheld_ = kNone, special_ = kNone, additional_ = kNone,
                monthsWorked_ = kNone;
};

} // namespace tovanic::payroll
