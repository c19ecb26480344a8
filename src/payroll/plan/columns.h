#pragma once

#include "payroll/plan/row_cells.h"
#include "payroll/text/errors.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovanic::payroll {

// The columns of a payroll that its plan reads (kInputColumns), found by their
// names in the header: the required ones always, the others if the file has
// them, those that only the rules of 2019 read only under them. Names are
// matched with the blanks around them trimmed, the English ones without
// regard to case.
class PayrollColumns {
  public:
    // The error of `what` in a column of the header (kNoColumn: the header
    // as a whole), as the input names its places.
    using ErrorAt = std::function<DataError(std::size_t column, const std::string &what)>;

    // Finds the columns in the header's names. Throws the DataError of
    // errorAt when the pay or the months have no column, or when a name
    // names a column a second time.
    PayrollColumns(std::vector<std::string> header, const ErrorAt &errorAt,
                   bool annual2019 = false);

    // Whether the names name the columns a plan cannot do without, the pay
    // and the months.
    static bool namesRequired(const std::vector<std::string> &header);
    // Whether a cell's text is near the name of a required column (not
    // quite it: blanks inside, a character more or less): 0 the pay, 1 the
    // months.
    static std::optional<std::size_t> nearRequired(std::string_view cell);

    // The names of the header, which every row must have as many cells as.
    const std::vector<std::string> &header() const { return header_; }
    std::size_t pay() const { return column(PlanCell::Pay); }

    // How messages name a column: its name in the header, or "column N".
    std::string name(std::size_t column) const;
    // The column of a cell that a planner reads; kNoColumn when the input
    // has none.
    std::size_t column(PlanCell cell) const;

    // The cells of a row that has as many as the header, each given by
    // cellAt(column).
    template <class CellAt> RowCells cells(const CellAt &cellAt) const {
        RowCells cells; // empty but for the columns the input has, few of many
        fill(cells, cellAt);
        return cells;
    }
    // The same into `cells`, whose other cells stay as they were: the rows
    // of a batch reuse theirs, the absent columns' cells made empty once.
    template <class CellAt> void fill(RowCells &cells, const CellAt &cellAt) const {
        cells.present = present_;
        for (std::size_t i = 0; i < foundCount_; ++i) {
            // Member by member: a cell copied whole is stored in parts and
            // loaded at once, which the processor cannot forward.
            const Cell cell = cellAt(columns_[found_[i]]);
            Cell &to = cells.cells[found_[i]];
            to.kind = cell.kind;
            to.format = cell.format;
            to.text = std::string_view(cell.text.data(), cell.text.size());
            to.number = cell.number;
        }
    }

    // The same for a text's fields into cells that fill made fields once:
    // only their texts change from row to row.
    template <class TextAt> void fillTexts(RowCells &cells, const TextAt &textAt) const {
        for (std::size_t i = 0; i < foundCount_; ++i)
            cells.cells[found_[i]].text = textAt(columns_[found_[i]]);
    }

  private:
    std::vector<std::string> header_;
    std::array<std::size_t, kPlanCellCount> columns_;
    // The cells whose columns were found, by PlanCell index, in order.
    std::array<unsigned char, kPlanCellCount> found_{};
    std::size_t foundCount_ = 0;
    std::uint32_t present_ = 0; // the same, as RowCells::present
};

} // namespace tovanic::payroll
