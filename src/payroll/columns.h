#pragma once

#include "payroll/csv_fields.h"
#include "payroll/row_plan.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovanic::payroll {

// The columns of a payroll that its plan reads, found by their names in the
// header: 待发薪金 (or pay), 剩余月份数 (or months) and, if the file has it,
// 已发一次性奖金总和 (or paid_bonus). Names are matched with the blanks around
// them trimmed, the English ones without regard to case.
class PayrollColumns {
  public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // Finds the columns in the header read on `line` of inputName. Throws
    // DataError when the pay or the months have no column, or when a name
    // names a column a second time.
    PayrollColumns(const CsvFields &header, std::string_view inputName, long line);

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
        return {row.field(pay_), row.field(months_),
                paid_ == kNone ? std::string_view() : row.field(paid_)};
    }

  private:
    std::vector<std::string> header_;
    std::size_t pay_ = kNone, months_ = kNone, paid_ = kNone;
};

} // namespace tovanic::payroll
