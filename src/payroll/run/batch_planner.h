#pragma once

#include "payroll/input/cell_text.h"
#include "payroll/input/csv_fields.h"
#include "payroll/output/csv_rows.h"
#include "payroll/output/encoder.h"
#include "payroll/plan/columns.h"
#include "payroll/plan/row_planner.h"
#include "payroll/run/batch.h"
#include "payroll/run/row_numbers.h"
#include "payroll/text/shown.h"
#include "payroll/text/utf8.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tovanic::payroll {

// Plans the rows of a batch on a worker: each record's cells found (a text's
// fields parsed), checked, planned and put in the form the output takes;
// each row that cannot be is told in the batch, and none from the first of
// them on is kept.
template <RowPlanner Planner> class BatchPlanner {
  public:
    struct Context {
        const RecordSource &source; // for the names of its places
        std::string_view inputName;
        const PayrollColumns &columns;
        char separator;
        PlanOutput::Form form;
        bool writing; // false: the rows are checked only
        // The input's columns the output carries, in order; all of them
        // unless those of an earlier plan are replaced.
        std::span<const std::size_t> carried;
        bool carriesAll;
        // Of a text output in an encoding that may not hold every character:
        // its name, for the carried cells to be checked (empty: none).
        std::string_view outputEncoding;
        // Every row kept, good or bad, as PlanOptions::keepEveryRow says, and
        // the messages of as many bad rows as mostMessages.
        bool keepEveryRow = false;
        std::size_t mostMessages = kMostRowMessages;
        // Form::Sheet, writing: the output that prepares the rows, and the
        // numbers of their rows.
        const PlanOutput *output = nullptr;
        RowNumbers *rowNumbers = nullptr;
    };

    BatchPlanner(const Context &context, const Planner &planner)
        : context_(context), planner_(planner) {}

    // On any worker; the planner is shared and keeps nothing between calls.
    void plan(Batch<typename Planner::Sums> &batch) const {
        RowNumbers *const numbers = context_.rowNumbers;
        try {
            planRecords(batch);
        } catch (...) {
            if (numbers)
                numbers->take(batch.sequence, 0); // the batches after it wait for its turn
            throw;
        }
        if (numbers)
            context_.output->prepare(batch.planned,
                                     numbers->take(batch.sequence, batch.planned.rows));
    }

  private:
    void planRecords(Batch<typename Planner::Sums> &batch) const {
        const SourceRows &records = batch.records;
        CsvFields fields; // of this batch's records, when they are a text's
        fields.setSeparator(context_.separator);
        std::optional<Encoder> encoder; // the batch's own, for the cells' characters
        if (!context_.outputEncoding.empty() && context_.writing)
            encoder.emplace(std::string(context_.outputEncoding));
        // About six bytes a column of the plan, half kPlanBytesPerRow at least:
        // a batch's text seldom outgrows it, and is never made twice as large.
        const std::size_t planBytes = std::max(kPlanBytesPerRow / 2, Planner::columns().size() * 6);
        if (context_.form == PlanOutput::Form::Text)
            batch.planned.text.reserve(records.bytes.size() + records.size() * planBytes);
        else
            batch.planned.formats = records.formats; // the kept dates' formats are the records'

        RowCells cells;     // the rows' in turn: only the input's columns change
        if (!records.split) // a text's: fields, of which only the texts change
            context_.columns.fill(cells, [](std::size_t) { return Cell(CellKind::Field, {}); });
        std::size_t nextError = 0; // of records.errors
        for (std::size_t i = 0; i < records.size(); ++i) {
            while (nextError < records.errors.size() && records.errors[nextError].record < i)
                ++nextError;
            const SourceRows::CellError *cellError =
                nextError < records.errors.size() && records.errors[nextError].record == i
                    ? &records.errors[nextError]
                    : nullptr;
            if (std::optional<DataError> error =
                    planRecord(batch, i, cellError, fields, cells, encoder ? &*encoder : nullptr)) {
                if (batch.messages.size() < context_.mostMessages) {
                    batch.messages.push_back(std::move(error->message));
                    batch.messageLines.push_back(records.line(i));
                }
                ++batch.badRows;
            }
        }
    }

    // A row's cells: a text's fields, or the cells a workbook's reader kept.
    struct RowView {
        const SourceRows &records;
        const CsvFields *fields;           // of a text
        std::span<const StoredCell> cells; // of a workbook
        std::size_t size() const { return fields ? fields->fieldCount() : cells.size(); }
        // Inlined: a cell returned through memory is read back before it is written.
        [[gnu::always_inline]] Cell operator[](std::size_t k) const {
            return fields ? Cell{CellKind::Field, fields->field(k), 0} : records.cell(cells[k]);
        }
        bool blank() const {
            // A text's fields are then only the separators between them.
            if (fields)
                return fields->joinedFields().size() + 1 == fields->fieldCount();
            for (const StoredCell &cell : cells)
                if (!records.cell(cell).blank())
                    return false;
            return true;
        }
    };

    DataError error(long line, std::size_t column, const std::string &what) const {
        return dataError(context_.inputName, context_.source.place(line, column), what);
    }

    std::optional<DataError> planRecord(Batch<typename Planner::Sums> &batch, std::size_t i,
                                        const SourceRows::CellError *cellError, CsvFields &fields,
                                        RowCells &cells, Encoder *encoder) const {
        const SourceRows &records = batch.records;
        const PayrollColumns &columns = context_.columns;
        const long line = records.line(i);
        if (cellError)
            return error(line, cellError->column,
                         columns.name(cellError->column) + ": " + cellError->what);
        if (!records.split) {
            try {
                fields.parse(records.record(i), line, records.cut(i));
            } catch (const CsvError &failure) {
                return error(failure.line, failure.field,
                             csvErrorText(failure, columns.name(failure.field)));
            }
        }
        const RowView row{records, records.split ? nullptr : &fields,
                          records.split ? records.cellsOf(i) : std::span<const StoredCell>()};
        if (records.emptyLineBefore != 0 && i + 1 == records.size())
            return error(records.emptyLineBefore, kNoColumn,
                         "an empty line between rows (only the last lines may be empty)");
        // Every cell empty, as a spreadsheet leaves rows below the data.
        if (row.blank()) {
            ++batch.emptyRows;
            return std::nullopt;
        }
        const std::size_t width = columns.header().size();
        if (row.size() != width)
            return error(line, row.size() > width ? width : kNoColumn,
                         std::to_string(row.size()) + " fields where the header has " +
                             std::to_string(width));

        std::array<PlanValue, kMostPlanColumns> values; // the planner fills them in
        const std::span<PlanValue> planValues(values.data(), Planner::columns().size());
        if (row.fields)
            columns.fillTexts(cells, [&](std::size_t k) { return fields.field(k); });
        else
            columns.fill(cells, [&](std::size_t k) { return row[k]; });
        if (const RowError rowError = planner_.plan(cells, planValues, batch.sums)) {
            // Kept to be shown with its cells, and no plan.
            if (context_.keepEveryRow && context_.writing) {
                std::fill(planValues.begin(), planValues.end(), PlanValue{});
                keep(batch.planned, row, planValues, line);
            }
            if (rowError.kind == RowError::NoPlan)
                return error(line, columns.pay(),
                             columns.name(columns.pay()) +
                                 ": the planner gives no plan for this row");
            const std::size_t column = columns.column(rowError.cell);
            return error(line, column,
                         columns.name(column) + ": " + shown(cellText(row[column])) + " " +
                             amountErrorText(rowError.amount));
        }
        if (encoder)
            if (std::optional<DataError> notHeld = characterNotHeld(*encoder, row, line))
                return notHeld;
        if (batch.badRows == 0 || context_.keepEveryRow) {
            ++batch.rows;
            batch.hiddenRows += records.records[i].hidden;
            if (context_.writing)
                keep(batch.planned, row, planValues, line);
        }
        return std::nullopt;
    }

    // The first carried cell that holds a character the output's encoding
    // has not, told with the character: found before the row is written.
    std::optional<DataError> characterNotHeld(Encoder &encoder, const RowView &row,
                                              long line) const {
        for (const std::size_t k : context_.carried) {
            const Cell cell = row[k];
            const bool ascii = std::all_of(cell.text.begin(), cell.text.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x80;
            });
            if (ascii)
                continue;
            const std::size_t at = encoder.firstNotHeld(cell.text);
            if (at == std::string_view::npos)
                continue;
            const std::string_view character =
                cell.text.substr(at, codePointAt(cell.text, at).length);
            return error(line, k,
                         context_.columns.name(k) + ": " + shown(character) + " of " +
                             shown(cell.text) + " cannot be written in " + encoder.encoding() +
                             " (UTF-8 and GB18030 hold every character)");
        }
        return std::nullopt;
    }

    // The row and its plan, in the output's form.
    void keep(PlannedRows &planned, const RowView &row, std::span<const PlanValue> values,
              long line) const {
        ++planned.rows;
        if (context_.keepEveryRow)
            planned.lines.push_back(line);
        if (context_.form == PlanOutput::Form::Text) {
            std::string &text = planned.text;
            if (row.fields && !row.fields->anyFieldQuoted() && context_.carriesAll) {
                text += row.fields->joinedFields(); // no field needs quotes: as read
            } else {
                appendCarried(text, row);
            }
            appendPlanFields(text, values, context_.separator);
            return;
        }
        for (const std::size_t k : context_.carried)
            planned.addCell(row[k]);
        planned.values.insert(planned.values.end(), values.begin(), values.end());
    }

    // The carried cells as fields, each as appendCellField writes it; out of
    // line, so that a text's rows written as read pay nothing for it.
    [[gnu::noinline]] void appendCarried(std::string &text, const RowView &row) const {
        for (std::size_t i = 0; i < context_.carried.size(); ++i) {
            if (i > 0)
                text += context_.separator;
            appendCellField(text, row[context_.carried[i]], row.records.formats,
                            context_.separator);
        }
    }

    const Context &context_;
    const Planner &planner_;
};

} // namespace tovanic::payroll
